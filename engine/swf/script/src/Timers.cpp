// setInterval, setTimeout and their clear functions. Timers follow the
// host's movie clock and fire between player steps, earliest first.
//
//   setInterval(function, milliseconds, arguments...)
//   setInterval(object, "method", milliseconds, arguments...)
// give an id, or undefined when the call names nothing to call or no time.

#include "Services.h"

#include <algorithm>
#include <cmath>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// Timers shorter than this fire no more often (the player's own floor).
constexpr double kMinimumInterval = 10;
// However far behind the clock a timer is, it fires at most this often per turn.
constexpr int kMaxCatchUp = 10;
// A movie that starts timers without end stops getting new ones here.
constexpr std::size_t kMaxTimers = 10000;

Value addTimer(Interpreter& in, Args& args, bool repeat)
{
    Timer t;
    std::size_t rest = 0;
    Object* first = argAt(args, 0).asObject();
    if (first && first->isFunction()) {
        if (args.size() < 2 || args[1].isUndefined())
            return Value();
        t.function = Value(first);
        t.interval = in.toNumber(args[1]);
        rest = 2;
    } else if (first) {
        if (args.size() < 3 || args[2].isUndefined())
            return Value();
        t.self = first;
        t.method = in.toString(args[1]);
        t.interval = in.toNumber(args[2]);
        rest = 3;
    } else {
        return Value();
    }
    Services& s = in.services();
    if (s.timers.size() >= kMaxTimers)
        return Value();
    if (!std::isfinite(t.interval) || t.interval < 0)
        t.interval = 0;
    t.repeat = repeat;
    t.args.assign(args.begin() + static_cast<std::ptrdiff_t>(rest), args.end());
    t.id = s.nextTimerId++;
    t.due = in.host().clockMs() + (repeat ? std::max(t.interval, kMinimumInterval) : t.interval);
    s.timers.push_back(std::move(t));
    return s.timers.back().id;
}

Value setIntervalFunction(Interpreter& in, Object*, Args& args) { return addTimer(in, args, true); }

Value setTimeoutFunction(Interpreter& in, Object*, Args& args) { return addTimer(in, args, false); }

Value clearTimerFunction(Interpreter& in, Object*, Args& args)
{
    double id = in.toNumber(argAt(args, 0));
    auto& timers = in.services().timers;
    std::erase_if(timers, [&](const Timer& t) { return t.id == id; });
    return Value();
}

void fire(Interpreter& in, const Timer& t)
{
    in.runGuarded([&] {
        if (t.self) {
            callMethod(in, t.self, t.method, ValueList(t.args.begin(), t.args.end()));
            return;
        }
        in.call(t.function, nullptr, ValueList(t.args.begin(), t.args.end()));
    });
}

}

void runTimers(Interpreter& in, Services& s, double now)
{
    std::vector<std::pair<int, int>> fired; // id, times this turn
    for (int round = 0; round < static_cast<int>(kMaxTimers); ++round) {
        // The earliest due timer, ties by id.
        const Timer* next = nullptr;
        for (const auto& t : s.timers) {
            if (t.due > now)
                continue;
            auto f = std::find_if(fired.begin(), fired.end(), [&](auto& p) { return p.first == t.id; });
            if (f != fired.end() && f->second >= kMaxCatchUp)
                continue;
            if (!next || t.due < next->due || (t.due == next->due && t.id < next->id))
                next = &t;
        }
        if (!next)
            return;
        Timer t = *next;
        auto f = std::find_if(fired.begin(), fired.end(), [&](auto& p) { return p.first == t.id; });
        if (f == fired.end())
            fired.emplace_back(t.id, 1);
        else
            ++f->second;
        if (t.repeat) {
            for (auto& live : s.timers)
                if (live.id == t.id)
                    live.due = t.due + std::max(t.interval, kMinimumInterval);
        } else {
            std::erase_if(s.timers, [&](const Timer& x) { return x.id == t.id; });
        }
        fire(in, t);
    }
}

void installTimers(Interpreter& in)
{
    Object* global = in.global();
    defineMethod(in, global, "setInterval", setIntervalFunction);
    defineMethod(in, global, "setTimeout", setTimeoutFunction);
    defineMethod(in, global, "clearInterval", clearTimerFunction);
    defineMethod(in, global, "clearTimeout", clearTimerFunction);
}

}
