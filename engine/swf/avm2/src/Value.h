#pragma once
// A value of the virtual machine: undefined, null, a boolean, an int (the
// common case of Number that fits 32 bits), a double, a string or an object.
// Strings and objects live on the VM's heap and are collected.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::swf::avm2 {

struct Cell;
struct String;
struct Object;
class Vm;

enum class Tag : std::uint8_t { Undefined, Null, Bool, Int, Number, String, Object };

struct Value {
    Tag tag { Tag::Undefined };
    union {
        bool b;
        std::int32_t i;
        double d;
        String* s;
        Object* o;
    };

    Value()
        : d(0)
    {
    }
    static Value undefined() { return Value(); }
    static Value null()
    {
        Value v;
        v.tag = Tag::Null;
        return v;
    }
    static Value boolean(bool x)
    {
        Value v;
        v.tag = Tag::Bool;
        v.b = x;
        return v;
    }
    static Value integer(std::int32_t x)
    {
        Value v;
        v.tag = Tag::Int;
        v.i = x;
        return v;
    }
    // A Number that keeps the int form whenever it is exact.
    static Value number(double x)
    {
        Value v;
        // The range test comes first: converting a double outside int's
        // range is undefined.
        if (x >= -2147483648.0 && x <= 2147483647.0 && double(static_cast<std::int32_t>(x)) == x
            && !(x == 0 && std::signbit(x))) {
            v.tag = Tag::Int;
            v.i = static_cast<std::int32_t>(x);
        } else {
            v.tag = Tag::Number;
            v.d = x;
        }
        return v;
    }
    static Value uinteger(std::uint32_t x)
    {
        return x <= 0x7FFFFFFFu ? integer(std::int32_t(x)) : number(double(x));
    }
    static Value string(String* s)
    {
        Value v;
        v.tag = Tag::String;
        v.s = s;
        return v;
    }
    static Value object(Object* o)
    {
        if (!o)
            return null();
        Value v;
        v.tag = Tag::Object;
        v.o = o;
        return v;
    }

    bool isUndefined() const { return tag == Tag::Undefined; }
    bool isNull() const { return tag == Tag::Null; }
    bool isNullish() const { return tag <= Tag::Null; }
    bool isNumber() const { return tag == Tag::Int || tag == Tag::Number; }
    bool isString() const { return tag == Tag::String; }
    bool isObject() const { return tag == Tag::Object; }
    double asDouble() const { return tag == Tag::Int ? double(i) : d; }
};

}

