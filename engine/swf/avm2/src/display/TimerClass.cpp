// flash.utils.Timer: "timer" events every `delay` milliseconds, checked as
// the player's frames go by, and "timerComplete" after `repeatCount` of
// them (0: no end). A running timer stays alive without references.

#include "Display.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::avm2 {

namespace {

// Runs script timers from a polled list instead of system timers. start puts a TimerObject into
// the DisplayState's list with its next due time, and runTimers compares those times with the
// host's clock and dispatches the events. stopTimer takes an object off the list again, both for
// scripts and when the repeat count is reached.
TimerObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* t = dynamic_cast<TimerObject*>(v.o))
            return t;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.utils.Timer.");
}

double checkedDelay(Vm& vm, const Value& v)
{
    double delay = vm.toNumber(v);
    // The negated comparison also rejects NaN; a delay of 0 is accepted.
    if (!(delay >= 0) || !std::isfinite(delay))
        vm.throwError(ErrorType::RangeError, 2066, "The Timer delay specified is out of range.");
    return delay;
}

Value init(Vm& vm, Value v, Args args)
{
    TimerObject* t = self(vm, v);
    t->delay = checkedDelay(vm, arg(args, 0));
    t->repeatCount = vm.toInt32(arg(args, 1));
    return Value();
}

void stopTimer(Vm& vm, TimerObject* t)
{
    t->running = false;
    std::erase(displayState(vm).timers, t);
}

Value start(Vm& vm, Value v, Args)
{
    TimerObject* t = self(vm, v);
    // Starting a running timer changes nothing, so it keeps its due time and is not listed twice.
    if (t->running)
        return Value();
    t->running = true;
    // At least 1 ms is used for scheduling, while the delay property still reads as the script set
    // it.
    t->nextDue = vm.host().clockMs() + std::max(t->delay, 1.0);
    displayState(vm).timers.push_back(t);
    return Value();
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<TimerObject>(); }

}

// The timers that are due, each firing at most once per call.
void runTimers(Vm& vm)
{
    DisplayState& ds = displayState(vm);
    double now = vm.host().clockMs();
    // Due timers are copied first, because listeners can start or stop timers and so change
    // ds.timers during the loop.
    std::vector<TimerObject*> due;
    for (TimerObject* t : ds.timers)
        if (t->running && now >= t->nextDue)
            due.push_back(t);
    for (TimerObject* t : due) {
        // A listener of an earlier timer in this round may have stopped this one.
        if (!t->running)
            continue;
        ++t->currentCount;
        // With a due time of 1000 and a delay of 100, a call at 1030 sets 1100 and keeps the
        // rhythm. A call at 1350 sets 1350, so missed beats are dropped and not fired in a burst.
        t->nextDue = std::max(t->nextDue + std::max(t->delay, 1.0), now);
        dispatchEvent(vm, t, newEvent(vm, ds.timerEventClass, "timer", false));
        // If the listener stopped the timer, timerComplete is not sent. Stopping before that event
        // lets its listener call start again.
        if (t->repeatCount > 0 && t->currentCount >= t->repeatCount && t->running) {
            stopTimer(vm, t);
            dispatchEvent(vm, t, newEvent(vm, ds.timerEventClass, "timerComplete", false));
        }
    }
}

void installTimerClass(Vm& vm)
{
    ClassObject* dispatcher = vm.builtinClass("flash.events::EventDispatcher");
    ClassObject* cls = vm.defineNativeClass("flash.utils", "Timer", dispatcher, factory, nullptr, true);
    setInit(vm, cls, init, 2);
    // A new delay does not move the due time already set; it counts from the next firing.
    vm.addGetter(cls, "delay", [](Vm& vm, Value v, Args) { return Value::number(self(vm, v)->delay); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->delay = checkedDelay(vm, arg(a, 0)); return Value(); });
    vm.addGetter(cls, "repeatCount", [](Vm& vm, Value v, Args) { return Value::integer(self(vm, v)->repeatCount); },
        [](Vm& vm, Value v, Args a) { self(vm, v)->repeatCount = vm.toInt32(arg(a, 0)); return Value(); });
    vm.addGetter(cls, "currentCount", [](Vm& vm, Value v, Args) { return Value::integer(self(vm, v)->currentCount); });
    vm.addGetter(cls, "running", [](Vm& vm, Value v, Args) { return Value::boolean(self(vm, v)->running); });
    vm.addInstanceMethod(cls, "start", start, 0);
    vm.addInstanceMethod(cls, "stop", [](Vm& vm, Value v, Args) { stopTimer(vm, self(vm, v)); return Value(); }, 0);
    vm.addInstanceMethod(cls, "reset", [](Vm& vm, Value v, Args) {
        TimerObject* t = self(vm, v);
        stopTimer(vm, t);
        t->currentCount = 0;
        return Value();
    }, 0);
}

}
