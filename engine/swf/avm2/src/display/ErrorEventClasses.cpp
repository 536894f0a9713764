// flash.events.ErrorEvent and the errors of loading built on it
// (IOErrorEvent, SecurityErrorEvent, AsyncErrorEvent): a text and an
// error number.

#include "Display.h"

namespace velmora::swf::avm2 {

Value initTextEvent(Vm&, Value, Args);

namespace {

EventObject* self(Vm& vm, const Value& v) { return asEvent(vm, v, "flash.events.ErrorEvent"); }

// ErrorEvent(type, bubbles = false, cancelable = false, text = "", id = 0)
Value init(Vm& vm, Value v, Args args)
{
    initTextEvent(vm, v, args);
    self(vm, v)->errorId = vm.toInt32(arg(args, 4));
    return Value();
}

std::string className(const EventObject* e)
{
    for (ClassObject* c = e->klass; c; c = c->base)
        if (c->init && !c->init->unit && c->name)
            return c->name->utf8;
    return "ErrorEvent";
}

ClassObject* define(Vm& vm, const char* name, ClassObject* base)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", name, base, nullptr, nullptr, true);
    setInit(vm, cls, init, 5);
    return cls;
}

}

void installErrorEventClasses(Vm& vm)
{
    ClassObject* error = define(vm, "ErrorEvent", vm.builtinClass("flash.events::TextEvent"));
    vm.addGetter(error, "errorID", [](Vm& vm, Value v, Args) { return Value::integer(self(vm, v)->errorId); });
    vm.addInstanceMethod(error, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        return Value::string(vm.newString(describeEvent(e, className(e), " text=" + quotedOrNull(vm, e->text))));
    }, 0);
    vm.addConstant(error, "ERROR", vm.str("error"));
    ClassObject* io = define(vm, "IOErrorEvent", error);
    vm.addConstant(io, "IO_ERROR", vm.str("ioError"));
    vm.addConstant(io, "NETWORK_ERROR", vm.str("networkError"));
    vm.addConstant(io, "DISK_ERROR", vm.str("diskError"));
    vm.addConstant(io, "VERIFY_ERROR", vm.str("verifyError"));
    ClassObject* security = define(vm, "SecurityErrorEvent", error);
    vm.addConstant(security, "SECURITY_ERROR", vm.str("securityError"));
    ClassObject* async = define(vm, "AsyncErrorEvent", error);
    vm.addConstant(async, "ASYNC_ERROR", vm.str("asyncError"));
}

}
