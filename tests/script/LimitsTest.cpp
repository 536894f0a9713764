// A hostile script is abandoned at a limit; the interpreter stays usable.

#include "ActionAssembler.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::test {
namespace {

struct LimitCase {
    const char* name;
    std::function<void(ActionAssembler&)> build;
    const char* reason;
};

const char* const recursionError
    = "256 levels of recursion were exceeded in one action list. This is probably an infinite loop.";

const LimitCase limitCases[] = {
    { "endless loop", [](ActionAssembler& a) { a.label("top").jump("top"); }, "script ran too long" },
    { "recursion without end",
        [](ActionAssembler& a) {
            a.function("f", {}, ActionAssembler().pushInt(0).push("f").op(0x3D).take());
            a.pushInt(0).push("f").op(0x3D);
        },
        recursionError },
    { "stack flood", [](ActionAssembler& a) { a.label("top").push(1.0).jump("top"); }, "stack overflow" },
    { "string doubling",
        [](ActionAssembler& a) {
            a.push("s").push("xxxxxxxx").op(0x1D);
            a.label("top").push("s").push("s").op(0x1C).push("s").op(0x1C).op(0x21).op(0x1D).jump("top");
        },
        "string too long" },
    { "objects without end",
        [](ActionAssembler& a) {
            a.label("top").push("o").pushInt(0).op(0x43).op(0x1D).jump("top");
        },
        "too many objects" },
    { "a method that calls itself through toString",
        [](ActionAssembler& a) {
            // o = {}; o.toString = function () { return "" + this; }; trace(o)
            a.push("o").pushInt(0).op(0x43).op(0x1D);
            a.push("o").op(0x1C).push("toString");
            a.function("", {}, ActionAssembler().push("").push("this").op(0x1C).op(0x47).op(0x3E).take());
            a.op(0x4F);
            a.push("o").op(0x1C).trace();
        },
        recursionError },
};

class Limits : public testing::TestWithParam<LimitCase> { };

TEST_P(Limits, AbandonsTheRunAndKeepsWorking)
{
    const LimitCase& c = GetParam();
    FakeHost host;
    ScriptLimits limits;
    limits.maxObjects = 5000;
    limits.maxStringLength = 1u << 20;
    Interpreter interpreter(host, 6, limits);
    // What the built-in classes take; the abandoned run must leave nothing
    // beyond a few objects once collected.
    interpreter.collectGarbage();
    const std::size_t builtIn = interpreter.liveObjects();
    ActionAssembler a;
    c.build(a);
    EXPECT_EQ(interpreter.run(code(a.take()), host.rootClip()), RunStatus::Abandoned);
    EXPECT_EQ(interpreter.abandonReason(), c.reason);

    EXPECT_EQ(interpreter.run(code(ActionAssembler().trace("still here").take()), host.rootClip()), RunStatus::Completed);
    EXPECT_EQ(host.traces.back(), "still here");
    interpreter.collectGarbage();
    EXPECT_LT(interpreter.liveObjects(), builtIn + 50);
}

INSTANTIATE_TEST_SUITE_P(Hostile, Limits, testing::ValuesIn(limitCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(Limits, HugeArrayIndicesAndPrototypeLoopsStayCheap)
{
    FakeHost host;
    Interpreter interpreter(host, 6);
    ActionAssembler a;
    // arr = []; arr[4000000000] = 1; arr.length = 1e12; trace(arr.length)
    a.push("arr").pushInt(0).op(0x42).op(0x1D);
    a.push("arr").op(0x1C).push("4000000000").push(1.0).op(0x4F);
    a.push("arr").op(0x1C).push("length").push(1e12).op(0x4F);
    a.push("arr").op(0x1C).push("length").op(0x4E).trace();
    // o = {}; o.__proto__ = o; trace(o.missing)
    a.push("o").pushInt(0).op(0x43).op(0x1D);
    a.push("o").op(0x1C).push("__proto__").push("o").op(0x1C).op(0x4F);
    a.push("o").op(0x1C).push("missing").op(0x4E).trace();
    EXPECT_EQ(interpreter.run(code(a.take()), host.rootClip()), RunStatus::Completed);
    EXPECT_EQ(host.traces, (std::vector<std::string> { "0", "undefined" }));

    // A chain that grows by one link per turn until the run's budget ends:
    // for (;;) { o = {}; o.__proto__ = p; p = o; }. Each link is checked for
    // a loop, which must not walk the whole chain every time.
    ActionAssembler chain;
    chain.label("top").push("o").pushInt(0).op(0x43).op(0x1D);
    chain.push("o").op(0x1C).push("__proto__").push("p").op(0x1C).op(0x4F);
    chain.push("p").push("o").op(0x1C).op(0x1D).jump("top");
    EXPECT_EQ(interpreter.run(code(chain.take()), host.rootClip()), RunStatus::Abandoned);
    EXPECT_EQ(interpreter.abandonReason(), "script ran too long");
}

TEST(Limits, ComparisonThatChangesTheArrayWhileSorting)
{
    FakeHost host;
    Interpreter interpreter(host, 7);
    ActionAssembler a;
    // arr = [3, 1, 2]; arr.sort(function (x, y) { arr.length = 0; return x - y; })
    a.push("arr").push(2.0).push(1.0).push(3.0).pushInt(3).op(0x42).op(0x1D);
    a.function("", { "x", "y" },
        ActionAssembler()
            .push("arr")
            .op(0x1C)
            .push("length")
            .push(0.0)
            .op(0x4F)
            .push("x")
            .op(0x1C)
            .push("y")
            .op(0x1C)
            .op(0x0B)
            .op(0x3E)
            .take());
    a.pushInt(1).push("arr").op(0x1C).push("sort").op(0x52).op(0x17);
    a.push("arr").op(0x1C).push("length").op(0x4E).trace();
    EXPECT_EQ(interpreter.run(code(a.take()), host.rootClip()), RunStatus::Completed);
    ASSERT_EQ(host.traces.size(), 1u);

    // An inconsistent comparison: "not less" on its first call, "less" on
    // every later one. The sort keeps every element and stays inside the
    // array (an insertion step that trusts the first answer walks off it).
    // n = 0; big = [0, 1, ..., 39];
    // big.sort(function () { return ++n == 1 ? 1 : -1; })
    ActionAssembler b;
    b.push("n").pushInt(0).op(0x1D);
    b.push("big").pushInt(0).op(0x42).op(0x1D);
    for (int i = 0; i < 40; ++i)
        b.push("big").op(0x1C).push(std::to_string(i)).pushInt(i).op(0x4F);
    b.function("", { "x", "y" },
        ActionAssembler()
            .push("n")
            .push("n")
            .op(0x1C)
            .op(0x50)
            .op(0x1D)
            .push("n")
            .op(0x1C)
            .pushInt(1)
            .op(0x49)
            .branchIf("first")
            .pushInt(-1)
            .op(0x3E)
            .label("first")
            .pushInt(1)
            .op(0x3E)
            .take());
    b.pushInt(1).push("big").op(0x1C).push("sort").op(0x52).op(0x17);
    b.push("big").op(0x1C).push("length").op(0x4E).trace();
    EXPECT_EQ(interpreter.run(code(b.take()), host.rootClip()), RunStatus::Completed);
    EXPECT_EQ(host.traces.back(), "40");
}

}
}
