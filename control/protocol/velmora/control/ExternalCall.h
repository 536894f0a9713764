#pragma once
// The ExternalInterface request texts that the host hands to the control's
// CallFunction, e.g.
//
//   <invoke name="seekVideo" returntype="xml"><arguments><number>12</number></arguments></invoke>
//
// The reader accepts the element forms of that XML dialect that a request can
// carry (<number>, <string>, <true/>, <false/>, <null/>, <undefined/>),
// attributes in any order and quoted either way, white space between
// elements and the five predefined entities. Anything else is an error: a
// request that does not read is ignored by the control, never half-obeyed.

#include <velmora/base/Result.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::control {

struct Undefined {
    bool operator==(const Undefined&) const = default;
};
struct Null {
    bool operator==(const Null&) const = default;
};

using ExternalValue = std::variant<Undefined, Null, bool, double, std::u16string>;

struct ExternalCall {
    std::u16string name;
    std::vector<ExternalValue> arguments;

    // The argument at `index` as a number, when it is one.
    const double* numberArgument(std::size_t index) const;
};

Result<ExternalCall> parseExternalCall(std::u16string_view request);

// What the control answers to every request: the movie's functions return
// nothing.
inline constexpr std::u16string_view kUndefinedReply = u"<undefined/>";

}
