#pragma once
// Reader for AMF0, the typed value encoding of FLV script-data tags
// (onMetaData and friends). Every length is checked against the bytes that
// remain and nesting is limited, so a hostile tag costs at most its own size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <velmora/base/Result.h>

namespace velmora::flv {

enum class AmfType : std::uint8_t {
    Number = 0,
    Boolean = 1,
    String = 2,
    Object = 3,
    Null = 5,
    Undefined = 6,
    Reference = 7,
    EcmaArray = 8,
    StrictArray = 10,
    Date = 11,
    LongString = 12,
};

struct AmfProperty;

struct AmfValue {
    AmfType type { AmfType::Undefined };
    double number { 0 };           // Number, Boolean (0/1), Date (ms since 1970), Reference (index)
    std::int16_t timezoneMinutes { 0 }; // Date
    std::string text;              // String, LongString
    std::vector<AmfProperty> properties; // Object, EcmaArray (in file order)
    std::vector<AmfValue> elements;      // StrictArray

    bool isNumber() const { return type == AmfType::Number; }
    bool isString() const { return type == AmfType::String || type == AmfType::LongString; }
    bool hasProperties() const { return type == AmfType::Object || type == AmfType::EcmaArray; }
    // The first property of that name (Object / EcmaArray), or null.
    const AmfValue* find(std::string_view name) const;
};

struct AmfProperty {
    std::string name;
    AmfValue value;
};

// Reads one value at `offset` and moves `offset` past it.
Result<AmfValue> readAmf0(std::span<const std::uint8_t> data, std::size_t& offset);

// A script-data tag body: a name (a String value) followed by zero or more
// values. Real files put one EcmaArray (or Object) after "onMetaData".
struct ScriptCall {
    std::string name;
    std::vector<AmfValue> arguments;
};
Result<ScriptCall> readScriptCall(std::span<const std::uint8_t> body);

}
