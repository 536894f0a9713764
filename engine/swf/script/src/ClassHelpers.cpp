// Small pieces that the library classes share: making a class, finding a
// package object, calling a method by name.

#include "Internal.h"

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

// Walks the dotted path from the global object, creating missing levels, so repeated calls can
// share one package.
Object* packageObject(Interpreter& in, const std::string& path)
{
    Object* at = in.global();
    std::size_t pos = 0;
    // For "flash.geom" (size 10), pos goes 0, 6, 11: the last segment sets dot to 10, and 11 ends
    // the loop.
    while (pos <= path.size()) {
        std::size_t dot = path.find('.', pos);
        if (dot == std::string::npos)
            dot = path.size();
        std::string part = path.substr(pos, dot - pos);
        Property* p = at->find(part);
        Object* next = p ? p->value.asObject() : nullptr;
        // A property holding a non-object counts as missing too.
        if (!next) {
            next = in.newObject();
            at->define(part, next, DontEnum);
        }
        at = next;
        pos = dot + 1;
    }
    return at;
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

Value addValues(Interpreter& in, const Value& a, const Value& b)
{
    Value x = in.toPrimitive(a);
    Value y = in.toPrimitive(b);
    // One string operand is enough to concatenate: 1 and "2" give "12", while 1 and 2 give 3.
    if (x.isString() || y.isString()) {
        std::string s = in.toString(x) + in.toString(y);
        in.checkString(s.size());
        return s;
    }
    return in.toNumber(x) + in.toNumber(y);
}

Value newGeom(Interpreter& in, const char* name, ValueList args)
{
    Object* geom = packageObject(in, "flash.geom");
    return in.construct(in.getMember(Value(geom), name), std::move(args));
}

}
