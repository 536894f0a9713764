// ExternalInterface: the movie and the program that holds the player talk
// only through the control's two doors. The host's CallFunction reaches the
// functions that addCallback registered; the movie's call() reaches the
// host as an OnFSCommand event, named by the function, with the arguments
// in the request XML of CallFunction.

#include "Services.h"
#include "XmlTree.h"

namespace velmora::swf::script {

namespace {

using Args = ValueList;

constexpr std::size_t kMaxCallbacks = 1000;

Value addCallback(Interpreter& in, Object*, Args& args)
{
    if (args.size() < 3)
        return false;
    Object* f = args[2].asObject();
    if (!f || !f->isFunction())
        return false;
    auto& callbacks = in.services().callbacks;
    std::string name = in.toString(args[0]);
    if (!callbacks.count(name) && callbacks.size() >= kMaxCallbacks)
        return false;
    callbacks[name] = { args[1], args[2] };
    return true;
}

std::string argumentXml(Interpreter& in, const Value& v)
{
    switch (v.type()) {
    case ValueType::Undefined:
        return "<undefined/>";
    case ValueType::Null:
        return "<null/>";
    case ValueType::Boolean:
        return v.asBoolean() ? "<true/>" : "<false/>";
    case ValueType::Number:
        return "<number>" + numberToString(v.asNumber()) + "</number>";
    default:
        return "<string>" + xmlEscape(in.toString(v)) + "</string>";
    }
}

Value call(Interpreter& in, Object*, Args& args)
{
    if (args.empty())
        return Value::null();
    std::string xml = "<arguments>";
    for (std::size_t i = 1; i < args.size(); ++i)
        xml += argumentXml(in, args[i]);
    xml += "</arguments>";
    in.checkString(xml.size());
    in.host().fsCommand(in.toString(args[0]), xml);
    return Value::null();
}

Value constructor(Interpreter&, Object*, Args&) { return Value(); }

}

bool Interpreter::callExternal(const std::string& name, std::vector<Value> args, Value& result)
{
    auto it = m_services->callbacks.find(name);
    if (it == m_services->callbacks.end())
        return false;
    // Named copies, not a structured binding: lambdas may capture those
    // only from C++20 on, which not every compiler here does yet.
    const Value self = it->second.first;
    const Value function = it->second.second;
    runGuarded([&] {
        result = call(function, toObject(self), ValueList(args.begin(), args.end()));
        // The answer leaves as text: an object gives its string.
        if (result.isObject())
            result = toString(result);
    });
    return true;
}

void installExternalInterface(Interpreter& in)
{
    if (in.version() < 8)
        return;
    Object* cls = defineClass(in, packageObject(in, "flash.external"), "ExternalInterface", constructor);
    cls->define("available", true, DontEnum | DontDelete | ReadOnly);
    defineMethod(in, cls, "addCallback", addCallback);
    defineMethod(in, cls, "call", call);
}

}
