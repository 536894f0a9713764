#include "AbcBuilder.h"

#include <velmora/swf/avm2/Runtime.h>

#include <gtest/gtest.h>

namespace velmora::swf::avm2 {
namespace {

class Host final : public Avm2Host {
public:
    void trace(const std::string& line) override { lines.push_back(line); }
    void uncaughtError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> lines;
    std::vector<std::string> errors;
};

using Code = std::vector<std::uint8_t>;

// Writes each operand as a u30. The raw operand of pushbyte is pushed separately by the tests.
void op(Code& c, std::uint8_t opcode, std::initializer_list<std::uint32_t> operands = {})
{
    c.push_back(opcode);
    for (std::uint32_t v : operands)
        test::AbcBuilder::u30(c, v);
}

// The runtime reports to the host, so the host is declared first: members are destroyed in reverse
// order, and it must outlive the runtime.
struct Run {
    Host host;
    std::unique_ptr<Runtime> runtime;
};

std::unique_ptr<Run> run(const test::AbcBuilder& b, Avm2Limits limits = {})
{
    // Created on the heap, so that the host keeps its address when the result is returned.
    auto r = std::make_unique<Run>();
    r->runtime = Runtime::create(r->host, limits);
    auto loaded = r->runtime->loadAbc(b.bytes(), false);
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().message);
    return r;
}

TEST(Interpreter, TracesWhatTheScriptComputes)
{
    test::AbcBuilder b;
    std::uint32_t trace = b.name("trace");
    b.method();
    Code c;
    op(c, 0xD0);
    op(c, 0x30);
    op(c, 0x5D, { trace });
    op(c, 0x24, {});
    c.push_back(2);
    op(c, 0x2F - 0x0B); // pushbyte 3 below
    c.back() = 0x24;
    c.push_back(3);
    op(c, 0xA0);              // add
    // With a string on one side, the next add joins texts instead of summing: 5 and "x" give "5x".
    op(c, 0x2C, { b.string("x") });
    op(c, 0xA0);              // 5 + "x"
    op(c, 0x4F, { trace, 1 });
    op(c, 0x47);
    b.body({ 0, 4, 1, 0, 1, c, {} });
    auto r = run(b);
    ASSERT_EQ(r->host.lines.size(), 1u);
    EXPECT_EQ(r->host.lines[0], "5x");
    EXPECT_TRUE(r->host.errors.empty());
}

TEST(Interpreter, CatchesWhatIsThrown)
{
    test::AbcBuilder b;
    std::uint32_t trace = b.name("trace");
    std::uint32_t boom = b.string("boom");
    b.method();
    Code c;
    op(c, 0xD0);
    op(c, 0x30);
    std::uint32_t from = std::uint32_t(c.size());
    op(c, 0x2C, { boom });
    op(c, 0x03); // throw
    // The protected range ends where the handler begins, so an error inside the handler is not
    // caught by it again.
    std::uint32_t target = std::uint32_t(c.size());
    op(c, 0x5D, { trace });
    // The handler starts with the thrown value on the stack and findpropstrict puts the receiver
    // above it; callpropvoid wants the receiver below its argument.
    op(c, 0x2B); // swap
    op(c, 0x4F, { trace, 1 });
    op(c, 0x47);
    b.body({ 0, 3, 1, 0, 1, c, { { from, target, target, 0 } } });
    auto r = run(b);
    ASSERT_EQ(r->host.lines.size(), 1u);
    EXPECT_EQ(r->host.lines[0], "boom");
}

TEST(Interpreter, DeepRecursionIsAStackOverflowErrorScriptsCanCatch)
{
    test::AbcBuilder b;
    std::uint32_t trace = b.name("trace");
    b.method();
    b.method();
    Code init;
    op(init, 0xD0);
    op(init, 0x30);
    std::uint32_t from = std::uint32_t(init.size());
    op(init, 0xD0);
    // Method 1 does nothing but call itself, so the error arises deep inside and has to unwind
    // through all those frames to the handler here.
    op(init, 0x44, { 1, 0 }); // callstatic 1
    op(init, 0x29);
    op(init, 0x47);
    std::uint32_t target = std::uint32_t(init.size());
    op(init, 0x5D, { trace });
    op(init, 0x2B);
    op(init, 0x4F, { trace, 1 });
    op(init, 0x47);
    b.body({ 0, 3, 1, 0, 1, init, { { from, target, target, 0 } } });
    Code recurse;
    op(recurse, 0xD0);
    op(recurse, 0x44, { 1, 0 });
    op(recurse, 0x48);
    b.body({ 1, 2, 1, 0, 0, recurse, {} });
    auto r = run(b);
    ASSERT_EQ(r->host.lines.size(), 1u);
    EXPECT_EQ(r->host.lines[0], "Error: Error #1023: Stack overflow occurred.");
}

TEST(Interpreter, EndlessLoopsAndRunawayAllocationStopCleanly)
{
    struct Limit {
        const char* what;
        Code code;
        Avm2Limits limits;
        const char* error;
    };
    Avm2Limits quick;
    quick.maxRunSeconds = 0.2;
    Avm2Limits small;
    small.maxHeapBytes = 8u << 20;
    // Jump offsets count from the end of the four-byte jump. In "loop", -4 leads the jump back to
    // itself; in "allocation", -7 leads back over jump, pop and newarray to the start, so a new
    // empty array is made on each round.
    const Limit cases[] = {
        { "loop", { 0x10, 0xFC, 0xFF, 0xFF }, quick, "#1502" },
        { "allocation", { 0x56, 0x00, 0x29, 0x10, 0xF9, 0xFF, 0xFF }, small, "#1000" },
    };
    for (const Limit& l : cases) {
        test::AbcBuilder b;
        b.method();
        b.body({ 0, 2, 1, 0, 0, l.code, {} });
        auto r = run(b, l.limits);
        ASSERT_EQ(r->host.errors.size(), 1u) << l.what;
        EXPECT_NE(r->host.errors[0].find(l.error), std::string::npos) << l.what << ": " << r->host.errors[0];
    }
}

TEST(Interpreter, AVerifyErrorStopsTheScriptNotThePlayer)
{
    test::AbcBuilder b;
    b.method();
    // A pop with nothing on the stack. Loading still succeeds, as run() expects, and the error
    // arrives at the host as an uncaught one.
    b.body({ 0, 1, 1, 0, 0, { 0x29, 0x47 }, {} });
    auto r = run(b);
    ASSERT_EQ(r->host.errors.size(), 1u);
    EXPECT_EQ(r->host.errors[0], "VerifyError: Error #1024: Stack underflow occurred.");
}

}
}

namespace velmora::swf::avm2 {
namespace {

// trace(fn(text)) as one script, for checking built-in functions.
std::vector<std::string> traceCall(const std::string& fn, const std::string& text)
{
    test::AbcBuilder b;
    std::uint32_t trace = b.name("trace");
    std::uint32_t callee = b.name(fn);
    std::uint32_t argument = b.string(text);
    b.method();
    Code c;
    op(c, 0xD0);
    op(c, 0x30);
    op(c, 0x5D, { trace });
    op(c, 0x5D, { callee });
    op(c, 0x2C, { argument });
    op(c, 0x46, { callee, 1 }); // callproperty
    op(c, 0x4F, { trace, 1 });
    op(c, 0x47);
    b.body({ 0, 4, 1, 0, 1, c, {} });
    auto r = run(b);
    std::vector<std::string> out = r->host.lines;
    for (const std::string& e : r->host.errors)
        out.push_back("error: " + e);
    return out;
}

TEST(Interpreter, GlobalFunctionsReadTheirArgumentsAsTheReferenceDoes)
{
    struct Case {
        const char* fn;
        std::string text;
        const char* traced;
    };
    const Case cases[] = {
        { "isXMLName", "abc", "true" },
        { "isXMLName", "_x.y-z9", "true" },
        { "isXMLName", "9abc", "false" },
        { "isXMLName", "a:b", "false" },
        { "isXMLName", "", "false" },
        { "Number", "4e", "4" },
        { "Number", std::string("4\0" "5", 3), "4" },
        { "Number", "4e5", "400000" },
        { "Number", "4x", "NaN" },
    };
    for (const Case& c : cases) {
        auto lines = traceCall(c.fn, c.text);
        ASSERT_EQ(lines.size(), 1u) << c.fn << "(" << c.text << ")";
        EXPECT_EQ(lines[0], c.traced) << c.fn << "(" << c.text << ")";
    }
}

}
}
