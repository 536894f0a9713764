// Each benchmark builds a one-script ABC file whose initialiser runs a loop,
// then loads it into a fresh virtual machine (outside the timing) and runs
// it. The counter "insns/s" is instructions executed per second.

#include "AbcBuilder.h"

#include <velmora/swf/avm2/Runtime.h>

#include <benchmark/benchmark.h>

namespace {

using namespace velmora::swf::avm2;
using Code = std::vector<std::uint8_t>;

// Run reads this host after the load: an exception that the script lets escape lands in errors, so
// a broken benchmark is caught instead of being timed.
class QuietHost final : public Avm2Host {
public:
    void trace(const std::string&) override { }
    void uncaughtError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
};

// Appends the opcode byte, then each operand as a variable-length u30. Operands of another shape,
// such as the raw byte of pushbyte (0x24) or the s24 of a branch, must be appended by the caller
// straight after.
void op(Code& c, std::uint8_t opcode, std::initializer_list<std::uint32_t> operands = {})
{
    c.push_back(opcode);
    for (std::uint32_t v : operands)
        test::AbcBuilder::u30(c, v);
}

// `setup` runs once; `body` runs `count` times with i in local 1.
template<typename Setup, typename Body>
std::vector<std::uint8_t> loop(std::int32_t count, Setup setup, Body body, bool withFunction = false)
{
    // Both callbacks are called once, while the file is built; only the bytecode they emit
    // repeats. That code must leave the operand stack as deep as it found it, because the branch
    // returns to the same point. Local 2 is the sum and local 3 is free for the benchmark's own
    // object.
    test::AbcBuilder b;
    b.method();
    // The initialiser is declared first and so is method 0. The optional function becomes method
    // 1, the index that Calls names.
    if (withFunction)
        b.method(1);
    test::BodySpec spec;
    spec.method = 0;
    spec.maxStack = 6;
    spec.locals = 4;
    spec.maxScope = 1;
    Code& c = spec.code;
    op(c, 0xD0);
    op(c, 0x30);
    op(c, 0x24); c.push_back(0); op(c, 0xD5); // i = 0
    op(c, 0x24); c.push_back(0); op(c, 0xD6); // sum = 0
    setup(b, spec);
    std::size_t top = c.size();
    body(b, spec);
    // The test sits at the bottom, so the body runs before the first comparison: count must be at
    // least 1. With count 3 the body sees i as 0, 1 and 2.
    op(c, 0xC2, { 1 }); // inclocal_i 1
    op(c, 0xD1);
    op(c, 0x2D, { b.integer(count) });
    op(c, 0x15); // iflt top
    // A branch counts from the end of its own instruction, and the three offset bytes are not
    // written yet, hence the + 3. With top at 10 and the opcode at 20, the size is 21 and the
    // offset is 10 - 24 = -14.
    test::AbcBuilder::s24(c, std::int32_t(top) - std::int32_t(c.size() + 3));
    op(c, 0x47);
    b.body(spec);
    if (withFunction) {
        test::BodySpec f;
        f.method = 1;
        f.maxStack = 1;
        f.locals = 2;
        f.maxScope = 0;
        // Returns local 1, the first argument; local 0 holds the receiver, so two locals are
        // enough.
        op(f.code, 0xD1);
        op(f.code, 0x48);
        b.body(f);
    }
    return b.bytes();
}

void run(benchmark::State& state, const std::vector<std::uint8_t>& abc)
{
    std::uint64_t instructions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QuietHost host;
        auto runtime = Runtime::create(host);
        // Taken after creation, so that instructions run while the machine starts up are not
        // counted.
        std::uint64_t before = runtime->instructionCount();
        state.ResumeTiming();
        // The only timed call: it takes the raw bytes, so reading the ABC data is measured along
        // with the loop.
        auto loaded = runtime->loadAbc(abc, false);
        state.PauseTiming();
        // Two failures are told apart: a failed load gives its own message, and a load that
        // succeeded with an uncaught script error gives the first text the host collected.
        if (!loaded.ok() || !host.errors.empty())
            state.SkipWithError(loaded.ok() ? host.errors[0].c_str() : loaded.error().message.c_str());
        instructions += runtime->instructionCount() - before;
        // Destroyed here, while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        runtime.reset();
        state.ResumeTiming();
    }
    state.counters["insns/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

void IntegerLoop(benchmark::State& state)
{
    // The bytecode has eight instructions a pass, four here and four in the loop's tail, so about
    // 40 million in all. The sum outgrows 32 bits, and add_i wraps it.
    run(state, loop(5'000'000, [](auto&, auto&) { }, [](auto&, test::BodySpec& s) {
        op(s.code, 0xD2); op(s.code, 0xD1); op(s.code, 0xC5); op(s.code, 0xD6); // sum = sum + i (add_i)
    }));
}

void FloatLoop(benchmark::State& state)
{
    run(state, loop(5'000'000, [](auto&, auto&) { }, [](test::AbcBuilder& b, test::BodySpec& s) {
        op(s.code, 0xD2); op(s.code, 0xD1);
        op(s.code, 0x2F, { b.number(0.5) });
        op(s.code, 0xA2); op(s.code, 0xA0); op(s.code, 0xD6); // sum = sum + i * 0.5
    }));
}

void DynamicProperty(benchmark::State& state)
{
    run(state, loop(2'000'000, [](test::AbcBuilder& b, test::BodySpec& s) {
        op(s.code, 0x2C, { b.string("x") }); op(s.code, 0x24); s.code.push_back(0);
        op(s.code, 0x55, { 1 }); op(s.code, 0xD7); // o = { x: 0 }
    }, [](test::AbcBuilder& b, test::BodySpec& s) {
        std::uint32_t x = b.name("x");
        // The object is pushed twice: the read consumes one copy, and the other stays below the
        // value as the target of the write.
        op(s.code, 0xD3); op(s.code, 0xD3); op(s.code, 0x66, { x }); op(s.code, 0x91); op(s.code, 0x61, { x }); // o.x = o.x + 1
    }));
}

void SealedProperty(benchmark::State& state)
{
    run(state, loop(2'000'000, [](test::AbcBuilder& b, test::BodySpec& s) {
        s.slotTraits.push_back(b.name("x"));
        op(s.code, 0x57); op(s.code, 0xD7); // o = the activation, one slot "x"
        op(s.code, 0xD3); op(s.code, 0x24); s.code.push_back(0); op(s.code, 0x6D, { 1 });
    }, [](test::AbcBuilder& b, test::BodySpec& s) {
        std::uint32_t x = b.name("x");
        op(s.code, 0xD3); op(s.code, 0xD3); op(s.code, 0x66, { x }); op(s.code, 0x91); op(s.code, 0x61, { x });
        // Raises the same slot again by its index, without a name lookup, so x grows by two in
        // each pass.
        op(s.code, 0xD3); op(s.code, 0xD3); op(s.code, 0x6C, { 1 }); op(s.code, 0x91); op(s.code, 0x6D, { 1 }); // by slot
    }));
}

void Calls(benchmark::State& state)
{
    run(state, loop(1'000'000, [](test::AbcBuilder&, test::BodySpec& s) {
        op(s.code, 0x40, { 1 }); op(s.code, 0xD7); // f = function(a) { return a }
    }, [](test::AbcBuilder&, test::BodySpec& s) {
        // Call expects the function, the receiver (null here) and then the arguments. The final
        // pop drops the result, which would otherwise pile up on the stack.
        op(s.code, 0xD3); op(s.code, 0x20); op(s.code, 0xD1); op(s.code, 0x41, { 1 }); op(s.code, 0x29); // f(i)
    }, true));
}

void StringBuilding(benchmark::State& state)
{
    run(state, loop(20'000, [](test::AbcBuilder& b, test::BodySpec& s) {
        op(s.code, 0x2C, { b.string("s") }); op(s.code, 0xD7);
    }, [](test::AbcBuilder& b, test::BodySpec& s) {
        // The string grows by two characters a pass, to 40001 at the end. The count is far lower
        // than elsewhere because appending may cost more as the string gets longer.
        op(s.code, 0xD3); op(s.code, 0x2C, { b.string("ab") }); op(s.code, 0xA0); op(s.code, 0xD7); // s = s + "ab"
    }));
}

}

// The loop counts differ from 20,000 to 5 million, so compare the benchmarks by insns/s and not by
// their times.
BENCHMARK(IntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(DynamicProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(SealedProperty)->Unit(benchmark::kMillisecond);
BENCHMARK(Calls)->Unit(benchmark::kMillisecond);
BENCHMARK(StringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
