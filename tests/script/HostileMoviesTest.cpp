// Small movies written to exhaust the player through their scripts or their
// structure: deep nesting of blocks, calls and definitions, and scripts that
// allocate without end. Each one loads, its script stops with an error where
// it passes a limit, memory stays inside the script heap's budget, and the
// movie goes on to its next frame.
//
// With VELMORA_HOSTILE_DIR set, each movie is also written there as
// NAME.swf, to try it in the tools and the player.

#include "ActionAssembler.h"
#include "SwfBuilder.h"

#include <velmora/swf/Player.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace velmora::test {
namespace {

std::vector<std::uint8_t> u16le(std::size_t v)
{
    return { std::uint8_t(v), std::uint8_t(v >> 8) };
}

// ActionTry with an empty catch name and no catch or finally body.
std::vector<std::uint8_t> tryRecord(std::size_t trySize)
{
    std::vector<std::uint8_t> r { 0x8F, 8, 0, 0 };
    auto size = u16le(trySize);
    r.insert(r.end(), size.begin(), size.end());
    r.insert(r.end(), { 0, 0, 0, 0, 0 });
    return r;
}

std::vector<std::uint8_t> callFunction(const std::string& name)
{
    return ActionAssembler().pushInt(0).push(name).op(0x3D).op(0x17).take();
}

// `body` wrapped in `levels` try blocks, each holding the next.
std::vector<std::uint8_t> inTries(std::vector<std::uint8_t> body, int levels)
{
    for (int i = 0; i < levels; ++i) {
        auto wrapped = tryRecord(body.size());
        wrapped.insert(wrapped.end(), body.begin(), body.end());
        body = std::move(wrapped);
    }
    return body;
}

// s = "x" doubled twenty times: one megabyte.
void megabyteString(ActionAssembler& a)
{
    a.push("s").push("x").op(0x1D);
    for (int i = 0; i < 20; ++i)
        a.push("s").push("s").op(0x1C).push("s").op(0x1C).op(0x21).op(0x1D);
}

std::vector<std::uint8_t> doAction(std::vector<std::uint8_t> code)
{
    code.push_back(0);
    return code;
}

// Frame 1 runs `hostile`; frame 2 traces "alive" and stops.
SwfBuilder scriptMovie(const std::vector<std::uint8_t>& hostile)
{
    SwfBuilder movie(7);
    movie.tag(12, doAction(hostile)).showFrame();
    movie.tag(12, doAction(ActionAssembler().trace("alive").op(0x07).take())).showFrame().end();
    return movie;
}

struct HostileCase {
    const char* name;
    std::function<SwfBuilder()> build;
    // What the stopped script reports; empty when nothing should stop.
    std::string error;
    int frames { 2 };
    bool alive { true };
};

const HostileCase hostileCases[] = {
    { "nested_try",
        [] {
            // 20,000 try blocks, each the first action of the one around
            // it; every size reaches to the end of the list.
            std::vector<std::uint8_t> code;
            for (int i = 0; i < 20000; ++i) {
                auto r = tryRecord(0xFFFF);
                code.insert(code.end(), r.begin(), r.end());
            }
            auto inner = ActionAssembler().trace("innermost").take();
            code.insert(code.end(), inner.begin(), inner.end());
            return scriptMovie(code);
        },
        "try and with blocks nested too deep" },
    { "nested_with",
        [] {
            ActionAssembler a;
            for (int i = 0; i < 20000; ++i)
                a.push("_root").op(0x1C).record(0x94, u16le(0xFFFF));
            a.trace("innermost");
            return scriptMovie(a.take());
        },
        "with nesting too deep" },
    { "endless_recursion",
        [] {
            // function f() { f(); } f();
            ActionAssembler a;
            a.function("f", {}, callFunction("f"));
            auto code = a.take();
            auto call = callFunction("f");
            code.insert(code.end(), call.begin(), call.end());
            return scriptMovie(code);
        },
        "256 levels of recursion were exceeded in one action list. This is probably an infinite loop." },
    { "recursion_with_try_frames",
        [] {
            // function f() { try { try { ... f() ... } } } with 60 tries a call.
            ActionAssembler a;
            a.function("f", {}, inTries(callFunction("f"), 60));
            auto code = a.take();
            auto call = callFunction("f");
            code.insert(code.end(), call.begin(), call.end());
            return scriptMovie(code);
        },
        "try and with blocks nested too deep" },
    { "nested_function_definitions",
        [] {
            // f0 defines f1 and calls it, f1 defines f2 and calls it, ...
            std::vector<std::uint8_t> body = ActionAssembler().trace("innermost").take();
            for (int i = 2000; i > 0; --i) {
                std::string name = "f" + std::to_string(i);
                ActionAssembler level;
                level.function(name, {}, body);
                auto call = callFunction(name);
                body = level.take();
                body.insert(body.end(), call.begin(), call.end());
            }
            return scriptMovie(body);
        },
        "256 levels of recursion were exceeded in one action list. This is probably an infinite loop." },
    { "huge_arrays_in_a_loop",
        [] {
            // for (;;) x = new Array(4194304);
            ActionAssembler a;
            a.label("top").push("x").pushInt(4194304).pushInt(1).push("Array").op(0x40).op(0x1D).jump("top");
            return scriptMovie(a.take());
        },
        "out of memory" },
    { "array_length_in_a_loop",
        [] {
            // for (i = 0;; ++i) keep[i] = [], keep[i].length = 4194304;
            ActionAssembler a;
            a.push("keep").pushInt(0).op(0x42).op(0x1D).push("i").pushInt(0).op(0x1D);
            a.label("top");
            a.push("keep").op(0x1C).push("i").op(0x1C).pushInt(0).op(0x42).op(0x4F);
            a.push("keep").op(0x1C).push("i").op(0x1C).op(0x4E).push("length").pushInt(4194304).op(0x4F);
            a.push("i").push("i").op(0x1C).op(0x50).op(0x1D).jump("top");
            return scriptMovie(a.take());
        },
        "out of memory" },
    { "split_a_megabyte_into_characters",
        [] {
            // for (i = 0;; ++i) keep[i] = s.split("");
            ActionAssembler a;
            megabyteString(a);
            a.push("keep").pushInt(0).op(0x42).op(0x1D).push("i").pushInt(0).op(0x1D);
            a.label("top");
            a.push("keep").op(0x1C).push("i").op(0x1C);
            a.push("").pushInt(1).push("s").op(0x1C).push("split").op(0x52).op(0x4F);
            a.push("i").push("i").op(0x1C).op(0x50).op(0x1D).jump("top");
            return scriptMovie(a.take());
        },
        "out of memory" },
    { "three_megabyte_strings_a_frame",
        [] {
            // Frame 1 makes s and n; frames 2 and 3 each keep s + "a",
            // s + "b" and s + "c" in new variables; frame 3 goes back to 2.
            ActionAssembler init;
            megabyteString(init);
            init.push("n").pushInt(0).op(0x1D);
            ActionAssembler keepThree;
            for (const char* suffix : { "a", "b", "c" }) {
                keepThree.push("v").push("n").op(0x1C).op(0x47).push("s").op(0x1C).push(suffix).op(0x47).op(0x1D);
                keepThree.push("n").push("n").op(0x1C).op(0x50).op(0x1D);
            }
            auto keep = keepThree.take();
            auto keepAndLoop = keep;
            auto back = ActionAssembler().gotoFrame(1).op(0x06).take();
            keepAndLoop.insert(keepAndLoop.end(), back.begin(), back.end());
            SwfBuilder movie(7);
            movie.tag(12, doAction(init.take())).showFrame();
            movie.tag(12, doAction(keep)).showFrame();
            movie.tag(12, doAction(keepAndLoop)).showFrame().end();
            return movie;
        },
        "out of memory", 200, false },
    { "huge_property_index",
        [] {
            // setProperty("", 1e300, 5); trace(getProperty("", 1e300));
            ActionAssembler a;
            a.push("").push(1e300).push(5.0).op(0x23);
            a.push("").push(-1e300).push(5.0).op(0x23);
            a.push("").push(1e300).op(0x22).trace();
            return scriptMovie(a.take());
        },
        "" },
    { "nested_sprite_definitions",
        [] {
            // DefineSprite inside DefineSprite, 20,000 deep; the outermost
            // is placed. Lengths are worked out from the inside.
            constexpr int levels = 20000;
            std::vector<std::uint32_t> lengths(levels);
            std::uint32_t inner = 4; // ShowFrame and End of the innermost
            for (int i = levels - 1; i >= 0; --i) {
                lengths[i] = 4 + inner;
                inner = 6 + lengths[i] + 2; // this tag, then its parent's End
            }
            BitWriter w;
            for (int i = 0; i < levels; ++i) {
                if (i > 0)
                    w.u16(39 << 6 | 0x3f).u32(lengths[i]);
                w.u16(static_cast<std::uint16_t>(100 + i)).u16(1);
            }
            w.u16(1 << 6).u16(0);
            for (int i = 1; i < levels; ++i)
                w.u16(0);
            SwfBuilder movie(7);
            movie.tag(39, w.take(), true);
            movie.place(1, 100);
            movie.tag(12, doAction(ActionAssembler().trace("placed").take())).showFrame();
            movie.tag(12, doAction(ActionAssembler().trace("alive").op(0x07).take())).showFrame().end();
            return movie;
        },
        "" },
};

class ErrorHost final : public swf::PlayerHost {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    void scriptError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

class HostileMovies : public testing::TestWithParam<HostileCase> { };

TEST_P(HostileMovies, StopTheScriptAndPlayOn)
{
    const HostileCase& c = GetParam();
    auto bytes = c.build().cws();
    if (const char* dir = std::getenv("VELMORA_HOSTILE_DIR")) {
        std::ofstream out(std::string(dir) + "/" + c.name + ".swf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ErrorHost host;
    auto loaded = swf::Player::load(bytes, &host);
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    auto& player = *loaded.value();
    for (int i = 1; i < c.frames; ++i)
        player.advance();

    std::string firstError = host.errors.empty() ? "" : host.errors.front();
    // Where frames are much larger (sanitizer builds), the native stack may
    // run short before a nesting count does: that stop is as good.
    bool nesting = c.error.find("nested") != std::string::npos || c.error.find("recursion") != std::string::npos;
    if (!(nesting && firstError == "actions nested too deep")) {
        EXPECT_EQ(firstError, c.error);
    }
    if (c.alive) {
        EXPECT_EQ(host.lines.empty() ? "" : host.lines.back(), "alive");
    }
    const auto& interpreter = player.scripts().interpreter();
    EXPECT_LE(interpreter.heapBytes(), interpreter.limits().maxHeapBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileMovies, testing::ValuesIn(hostileCases),
    [](const auto& info) { return std::string(info.param.name); });

}
}
