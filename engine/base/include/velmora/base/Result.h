#pragma once
// Errors as values. A parser or decoder returns Result<T>: either the value or
// an Error that says what was wrong, never an exception across a library edge.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace velmora {

struct Error {
    std::string message;

    static Error make(std::string text) { return Error { std::move(text) }; }
};

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Result(Error error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool ok() const { return m_storage.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value()
    {
        assert(ok());
        return std::get<0>(m_storage);
    }
    const T& value() const
    {
        assert(ok());
        return std::get<0>(m_storage);
    }
    T release_value() { return std::move(value()); }

    const Error& error() const
    {
        assert(!ok());
        return std::get<1>(m_storage);
    }

private:
    std::variant<T, Error> m_storage;
};

// For operations that produce nothing but may fail.
template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error& error() const
    {
        assert(m_failed);
        return m_error;
    }

private:
    Error m_error;
    bool m_failed { false };
};

}

// Propagates an error from an expression that yields a Result.
#define VELMORA_TRY(expr)                                     \
    ({                                                        \
        auto _velmora_result = (expr);                        \
        if (!_velmora_result.ok())                            \
            return _velmora_result.error();                   \
        std::move(_velmora_result.value());                   \
    })
