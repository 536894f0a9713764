// flash.events.TimerEvent: a Timer's tick and its end.

#include "Display.h"

namespace velmora::swf::avm2 {

void installTimerEventClass(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    ClassObject* cls = vm.defineNativeClass("flash.events", "TimerEvent", ds.eventClass, nullptr, nullptr, true);
    ds.timerEventClass = cls;
    // Sharing the base event class's init makes a TimerEvent construct just as an Event does. The
    // display state's eventClass is dereferenced here, so it must be set before this runs.
    cls->init = ds.eventClass->init;
    vm.addInstanceMethod(cls, "updateAfterEvent", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addConstant(cls, "TIMER", vm.str("timer"));
    vm.addConstant(cls, "TIMER_COMPLETE", vm.str("timerComplete"));
}

}
