#pragma once
// The small component model that the player and the control library speak:
// status codes, class and interface ids, variants and the reference-counted
// base interface. Everything crosses the library boundary through these types.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::com {

// Status codes. Negative means failure, as the callers only test the sign.
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kUnexpected = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003u);
inline constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005u);
inline constexpr HResult kClassNotRegistered = static_cast<HResult>(0x80040154u);
inline constexpr HResult kClassNotAvailable = static_cast<HResult>(0x80040111u);
inline constexpr HResult kRegistrationFailed = static_cast<HResult>(0x80040200u);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

// Class and interface ids travel as their canonical text, braces included,
// e.g. "{D27CDB6E-AE6D-11CF-96B8-444553540000}". Comparison ignores case.
bool SameGuid(std::string_view a, std::string_view b);

inline bool SameGuid(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

inline constexpr std::string_view kIidUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr std::string_view kIidClassFactory = "{00000001-0000-0000-C000-000000000046}";

// A wide string is UTF-16, as the control takes and returns text.
using WideString = std::u16string;

// The few variant types that properties and event arguments use.
using Variant = std::variant<std::monostate, std::int32_t, bool, WideString>;

// Base of every interface: lifetime by reference count, other interfaces by id.
class IUnknown {
public:
    virtual HResult QueryInterface(std::string_view iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

}
