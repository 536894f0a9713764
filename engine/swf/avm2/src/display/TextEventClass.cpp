// flash.events.TextEvent: typed text (textInput) and links (link), with
// the text they carry.

#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

EventObject* self(Vm& vm, const Value& v) { return asEvent(vm, v, "flash.events.TextEvent"); }

}

// TextEvent(type, bubbles = false, cancelable = false, text = "")
Value initTextEvent(Vm& vm, Value v, Args args)
{
    EventObject* e = self(vm, v);
    initEvent(vm, e, args, false);
    e->text = args.size() > 3 ? Value::string(vm.toString(args[3])) : vm.str("");
    return Value();
}

void installTextEventClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.events", "TextEvent", displayState(vm).eventClass, nullptr, nullptr, true);
    setInit(vm, cls, initTextEvent, 4);
    vm.addGetter(cls, "text", [](Vm& vm, Value v, Args) {
        Value t = self(vm, v)->text;
        return t.isUndefined() ? vm.str("") : t;
    }, [](Vm& vm, Value v, Args a) { self(vm, v)->text = Value::string(vm.toString(arg(a, 0))); return Value(); });
    vm.addInstanceMethod(cls, "toString", [](Vm& vm, Value v, Args) {
        EventObject* e = self(vm, v);
        return Value::string(vm.newString(describeEvent(e, "TextEvent", " text=" + quotedOrNull(vm, e->text))));
    }, 0);
    vm.addConstant(cls, "LINK", vm.str("link"));
    vm.addConstant(cls, "TEXT_INPUT", vm.str("textInput"));
}

}
