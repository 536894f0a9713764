// Small pieces that the library classes share: making a class, finding a
// package object, calling a method by name.

#include "Internal.h"

#include <cmath>

namespace velmora::swf::script {

// Pairs a fresh prototype with the constructor and binds the resulting function to name on where.
// The class is returned, not the prototype, so callers can go on to add to it.
Object* defineClass(Interpreter& in, Object* where, const char* name, NativeFunction constructor)
{
    Object* proto = in.newObject();
    Object* cls = in.newFunction(constructor, proto);
    where->define(name, cls, DontEnum);
    return cls;
}

Object* packageObject(Interpreter& in, const std::string& path)
{
    Object* at = in.global();
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t dot = path.find('.', pos);
        if (dot == std::string::npos)
            dot = path.size();
        std::string part = path.substr(pos, dot - pos);
        // Also a package that the movie's version does not see: the
        // classes inside still build on it.
        Property* p = at->findAny(part);
        Object* next = p ? p->value.asObject() : nullptr;
        if (!next) {
            next = in.newObject();
            // The flash.* packages belong to version 8; a movie of version 6
            // or 7 reaches them once ASSetPropFlags lifts that flag.
            at->define(part, next, at == in.global() && part == "flash" ? DontEnum | OnlyFrom8 : DontEnum);
        }
        at = next;
        pos = dot + 1;
    }
    return at;
}

Value concatenate(Interpreter& in, std::initializer_list<Value> parts)
{
    Value text("");
    for (const Value& part : parts)
        text = addValuesRightFirst(in, text, part);
    return text;
}

Value callMethod(Interpreter& in, Object* object, const std::string& name, ValueList args)
{
    if (!object)
        return Value();
    // A null object, a missing method and a non-function all give an empty Value, so callers can't
    // tell them apart.
    Value f = in.getMember(Value(object), name);
    if (!f.asObject() || !f.asObject()->isFunction())
        return Value();
    return in.call(f, object, std::move(args));
}

}

namespace velmora::swf::script {

namespace {

// The value an operand of + stands for: what its valueOf gives. An object
// whose valueOf gives back an object stays an object (`stillObject`): it
// joins text by its toString and counts as not-a-number otherwise.
Value addOperand(Interpreter& in, const Value& v, bool& stillObject)
{
    Object* o = v.asObject();
    if (!o || o->kind() == ObjectKind::Clip || o->kind() == ObjectKind::Date)
        return in.toPrimitive(v);
    Value f = in.getMember(v, "valueOf");
    if (!f.asObject() || !f.asObject()->isFunction())
        return in.toPrimitive(v);
    Value r = in.call(f, o, {});
    if (!r.isObject() || r.asObject()->kind() == ObjectKind::Clip)
        return r;
    stillObject = true;
    return v;
}

Value addConverted(Interpreter& in, const Value& x, bool xObject, const Value& y, bool yObject)
{
    if (x.isString() || y.isString()) {
        std::string s = in.toString(x) + in.toString(y);
        in.checkString(s.size());
        return s;
    }
    // Such a function counts as 0 before version 6.
    auto number = [&](const Value& v, bool object) {
        if (!object)
            return in.toNumber(v);
        return in.version() < 6 && v.asObject() && v.asObject()->isFunction() ? 0.0 : NAN;
    };
    return number(x, xObject) + number(y, yObject);
}

}

Value addValues(Interpreter& in, const Value& a, const Value& b)
{
    bool xObject = false;
    bool yObject = false;
    Value x = addOperand(in, a, xObject);
    Value y = addOperand(in, b, yObject);
    return addConverted(in, x, xObject, y, yObject);
}

Value addValuesRightFirst(Interpreter& in, const Value& a, const Value& b)
{
    bool xObject = false;
    bool yObject = false;
    Value y = addOperand(in, b, yObject);
    Value x = addOperand(in, a, xObject);
    return addConverted(in, x, xObject, y, yObject);
}

Value newGeom(Interpreter& in, const char* name, ValueList args)
{
    Object* geom = packageObject(in, "flash.geom");
    return in.construct(in.getMember(Value(geom), name), std::move(args));
}

}
