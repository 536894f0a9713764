// PrintJob: there is no printer here, so start() answers as a print dialog
// the user cancelled (false), and addPage and send do nothing. The page
// properties appear on the prototype with the first PrintJob made.

#include "Internal.h"

namespace velmora::swf::script {

namespace {

Value nothing(Interpreter&, Object*, ValueList&) { return Value(); }
Value start(Interpreter&, Object*, ValueList&) { return false; }
Value addPage(Interpreter&, Object*, ValueList&) { return false; }

Value constructor(Interpreter& in, Object*, ValueList&)
{
    Property* cls = in.global()->findAny("PrintJob");
    Object* proto = cls ? in.getMember(cls->value, "prototype").asObject() : nullptr;
    if (!proto)
        return Value();
    for (const char* name : { "orientation", "pageHeight", "pageWidth", "paperHeight", "paperWidth" }) {
        if (proto->findAny(name))
            continue;
        Property& p = proto->define(name, Value(), 0);
        p.getter = in.newFunction(nothing);
        p.setter = in.newFunction(nothing);
    }
    return Value();
}

}

void installPrintJob(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "PrintJob", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, proto, "start", start);
    defineMethod(in, proto, "addPage", addPage);
    defineMethod(in, proto, "send", nothing);
}

}
