#pragma once
// An ActionScript value: undefined, null, boolean, number, string or a
// reference to an object on the interpreter's heap.

#include <velmora/swf/script/Memory.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::swf::script {

class Object;

enum class ValueType : std::uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    Value() = default;
    static Value null()
    {
        Value v;
        v.m_type = ValueType::Null;
        return v;
    }
    Value(bool b)
        : m_type(ValueType::Boolean)
        , m_bool(b)
    {
    }
    Value(double n)
        : m_type(ValueType::Number)
        , m_number(n)
    {
    }
    Value(int n)
        : Value(static_cast<double>(n))
    {
    }
    // Charges the current memory meter (and may throw std::bad_alloc).
    Value(std::string s)
        : m_type(ValueType::String)
        , m_string(makeString(std::move(s)))
    {
    }
    Value(const char* s)
        : Value(std::string(s))
    {
    }
    Value(Object* o)
        : m_type(o ? ValueType::Object : ValueType::Null)
        , m_object(o)
    {
    }

    ValueType type() const { return m_type; }
    bool isUndefined() const { return m_type == ValueType::Undefined; }
    bool isNull() const { return m_type == ValueType::Null; }
    bool isNullish() const { return m_type == ValueType::Undefined || m_type == ValueType::Null; }
    bool isBoolean() const { return m_type == ValueType::Boolean; }
    bool isNumber() const { return m_type == ValueType::Number; }
    bool isString() const { return m_type == ValueType::String; }
    bool isObject() const { return m_type == ValueType::Object; }

    bool asBoolean() const { return m_bool; }
    double asNumber() const { return m_number; }
    const std::string& asString() const { return m_string ? m_string->text : empty(); }
    Object* asObject() const { return m_type == ValueType::Object ? m_object : nullptr; }

private:
    // A string with the bytes it charged to the meter current when it was
    // made, given back when the last value holding it goes.
    struct StringCell {
        StringCell(std::string s, std::shared_ptr<MemoryMeter> m, std::size_t n)
            : text(std::move(s))
            , meter(std::move(m))
            , charged(n)
        {
        }
        ~StringCell()
        {
            if (meter)
                meter->release(charged);
        }
        StringCell(const StringCell&) = delete;
        StringCell& operator=(const StringCell&) = delete;
        std::string text;
        std::shared_ptr<MemoryMeter> meter;
        std::size_t charged;
    };
    static std::shared_ptr<const StringCell> makeString(std::string);

    ValueType m_type { ValueType::Undefined };
    bool m_bool { false };
    double m_number { 0 };
    // Shared: values are copied often (every variable read), strings can
    // be long, and they never change once made.
    std::shared_ptr<const StringCell> m_string;
    static const std::string& empty()
    {
        static const std::string none;
        return none;
    }
    Object* m_object { nullptr };
};

// Argument lists, element lists and the operand stack, charged to the meter.
using ValueList = std::vector<Value, MeteredAllocator<Value>>;

// ActionScript's number-to-string: 15 significant digits, exponent form
// beyond them ("1e+21", "1e-9"), "NaN", "Infinity", "-Infinity".
std::string numberToString(double);
// Number.toString(radix) for integers in radix 2..36.
std::string numberToStringRadix(double, int radix);
// The string-to-number conversion: decimal with optional sign, fraction and
// exponent, "0x" hex (SWF 6+ also as "-0x"), surrounding white space
// allowed; anything else is NaN.
double stringToNumber(const std::string&, std::uint8_t swfVersion);
// ToInt32 of ECMAScript.
std::int32_t toInt32(double);

}
