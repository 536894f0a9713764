// Tables of small hand-assembled action sequences and what they must trace
// or do to the timelines.

#include "ActionAssembler.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <ostream>

namespace velmora::test {
namespace {

using Lines = std::vector<std::string>;

// One row of the table: build writes the code, traces and log list what must come out, line by
// line and in order. A row that leaves log out expects the timelines to stay untouched. target
// names the clip whose timeline runs the code.
struct Case {
    const char* name;
    std::uint8_t version;
    std::function<void(ActionAssembler&)> build;
    Lines traces;
    Lines log {};
    const char* target { "" };
};

// name(args...) with the arguments already pushed in reverse order.
void callFunction(ActionAssembler& a, const std::string& name, int args)
{
    // The call takes the name from the top, then the count, then that many arguments, so the first
    // argument must lie directly under the count.
    a.pushInt(args).push(name).op(0x3D);
}

// Here too the arguments are pushed beforehand, last one first. The object is given by variable
// name and replaced by its value before the method name goes on top.
void callMethod(ActionAssembler& a, const std::string& object, const std::string& method, int args)
{
    a.pushInt(args).push(object).op(0x1C).push(method).op(0x52);
}

// The name has to lie under the value when the variable is set, so it is pushed first. The
// callback must leave exactly one value on the stack.
void setVar(ActionAssembler& a, const std::string& name, std::function<void(ActionAssembler&)> value)
{
    a.push(name);
    value(a);
    a.op(0x1D);
}

void traceVar(ActionAssembler& a, const std::string& name)
{
    a.push(name).op(0x1C).trace();
}

// new Date(args...) with the arguments in their written order.
void newDate(ActionAssembler& a, std::initializer_list<double> args)
{
    // Walking backwards leaves the first argument nearest the count: { 2001, 1, 3 } pushes 3, 1,
    // 2001, then the count 3 and the class name.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it)
        a.push(*it);
    a.pushInt(static_cast<std::int32_t>(args.size())).push("Date").op(0x40);
}

// Dates are read in UTC here, whatever the machine's time zone.
const bool kUtc = [] {
    // This runs while the program's globals are initialised, before any test. The 1 replaces a TZ
    // already set, and tzset makes the C library read the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

const Case cases[] = {
    { "timeline actions of SWF 3", 3,
        [](ActionAssembler& a) {
            // Frame numbers in the log count from 0: the third action steps to frame 1, the fourth
            // back to 0, and gotoFrame(3) is logged unchanged.
            a.op(0x07).op(0x06).op(0x04).op(0x05).gotoFrame(3).gotoLabel("intro");
            a.getURL("FSCommand:quit", "").getURL("http://example.com/", "_blank");
        },
        {},
        { "stop _root", "play _root", "goto _root 1 stop", "goto _root 0 stop", "goto _root 3 stop",
            "label _root intro stop", "url FSCommand:quit ", "url http://example.com/ _blank" } },
    { "SetTarget moves the timeline actions and back", 3,
        [](ActionAssembler& a) { a.setTarget("a/b").op(0x07).setTarget("").op(0x06).setTarget("/a").op(0x07); },
        {}, { "stop a.b", "play _root", "stop a" } },
    { "WaitForFrame counts every frame as loaded", 3,
        [](ActionAssembler& a) { a.record(0x8A, { 1, 0, 1 }).trace("loaded"); }, { "loaded" } },
    { "number formatting", 6,
        [](ActionAssembler& a) {
            // Numbers show at most 15 significant digits, so 0.1 + 0.2, really
            // 0.30000000000000004, prints as 0.3. 123456789012345 still fits, while 1e15 needs a
            // sixteenth digit and turns to exponent form. Negative zero loses its sign.
            for (double d : { 5.0, -0.5, 0.1 + 0.2, 1.0 / 3, 1e21, 1e-9, 123456789012345.0, 1e15, -0.0 })
                a.push(d).trace();
            // Dividing by zero gives Infinity for 1 / 0 and NaN for 0 / 0 here, unlike the SWF 4
            // row below.
            a.push(1.0).push(0.0).op(0x0D).trace();
            a.push(0.0).push(0.0).op(0x0D).trace();
        },
        { "5", "-0.5", "0.3", "0.333333333333333", "1e+21", "1e-9", "123456789012345", "1e+15", "0", "Infinity",
            "NaN" } },
    { "SWF 4 arithmetic and comparisons push numbers", 4,
        [](ActionAssembler& a) {
            // Strings turn into numbers before adding: "7" + 2 is 9, and "abc" counts as 0, so
            // adding 1 gives 1. Equality pushes 1 rather than true, and division by zero yields
            // the text #ERROR#.
            a.push("7").push(2.0).op(0x0A).trace();
            a.push(2.0).push(2.0).op(0x0E).trace();
            a.push("abc").push(1.0).op(0x0A).trace();
            a.push(1.0).push(0.0).op(0x0D).trace();
        },
        { "9", "1", "1", "#ERROR#" } },
    { "SWF 5 comparisons push booleans", 5,
        [](ActionAssembler& a) {
            // The action that pushed 1 in the SWF 4 row pushes true here.
            a.push(2.0).push(2.0).op(0x0E).trace();
            a.push(1.0).push(2.0).op(0x48).trace();
            // Two strings compare as text, so "b" < "a" is false.
            a.push("b").push("a").op(0x48).trace();
            // The same pair goes through loose and then strict equality: "1" equals 1 only when
            // types may convert. Null and undefined are loosely equal as well.
            a.push("1").push(1.0).op(0x49).trace();
            a.push("1").push(1.0).op(0x66).trace();
            a.pushNull().pushUndefined().op(0x49).trace();
        },
        { "true", "true", "false", "true", "false", "true" } },
    { "undefined before SWF 7", 6,
        [](ActionAssembler& a) {
            // trace names it; as a string it is empty, as a number 0.
            a.pushUndefined().trace();
            a.push("[").pushUndefined().op(0x21).trace();
            a.pushUndefined().push(1.0).op(0x47).trace();
            a.pushUndefined().op(0x44).trace();
        },
        { "undefined", "[", "1", "undefined" } },
    { "undefined from SWF 7", 7,
        [](ActionAssembler& a) {
            a.pushUndefined().trace();
            // Undefined now converts to NaN, so the sum that gave 1 in the row above gives NaN.
            a.pushUndefined().push(1.0).op(0x47).trace();
        },
        { "undefined", "NaN" } },
    { "Date: time value, local fields, text, setters and UTC", 6,
        [](ActionAssembler& a) {
            // Months count from 0, so this is 3 February 2001, 04:05:06, a Saturday. That is why
            // getDay must give 6, with Sunday as 0.
            setVar(a, "d", [](ActionAssembler& b) { newDate(b, { 2001, 1, 3, 4, 5, 6 }); });
            callMethod(a, "d", "getTime", 0);
            a.trace();
            callMethod(a, "d", "getDay", 0);
            a.trace();
            traceVar(a, "d");
            // Month 13 of 2001 is February 2002.
            a.push(13.0);
            callMethod(a, "d", "setMonth", 1);
            // setMonth leaves its result on the stack, and nothing here uses it, so it is dropped.
            a.op(0x17);
            callMethod(a, "d", "getFullYear", 0);
            a.trace();
            callMethod(a, "d", "getMonth", 0);
            a.trace();
            // UTC is called on Date itself, without an instance. The arguments read 70, 0, 2: a
            // two-digit year counts from 1900, so this is 2 January 1970, one day or 86400000 ms
            // after the epoch.
            a.push(2.0).push(0.0).push(70.0).pushInt(3).push("Date").op(0x1C).push("UTC").op(0x52).trace();
            // A single argument is a time value, not a year: NaN gives an invalid date and 0 the
            // epoch.
            newDate(a, { NAN });
            a.trace();
            newDate(a, { 0 });
            a.trace();
        },
        { "981173106000", "6", "Sat Feb 3 04:05:06 GMT+0000 2001", "2002", "1", "86400000", "Invalid Date",
            "Thu Jan 1 00:00:00 GMT+0000 1970" } },
    { "Date methods on an object that is no date answer undefined", 6,
        [](ActionAssembler& a) {
            setVar(a, "o", [](ActionAssembler& b) { b.pushInt(0).push("Object").op(0x40); });
            for (const char* method : { "getTime", "getMonth", "setTime", "getTimezoneOffset" }) {
                a.push("o").op(0x1C).push(method).push("Date").op(0x1C).push("prototype").op(0x4E).push(method).op(0x4E);
                a.op(0x4F);
            }
            callMethod(a, "o", "getTime", 0);
            a.trace();
            callMethod(a, "o", "getMonth", 0);
            a.trace();
            a.push(5.0);
            callMethod(a, "o", "setTime", 1);
            a.trace();
            callMethod(a, "o", "getTimezoneOffset", 0);
            a.trace();
        },
        { "undefined", "undefined", "undefined", "undefined" } },
    { "super() reaching a built-in constructor builds on the object", 6,
        [](ActionAssembler& a) {
            // function F() { super(0); }  F extends Date;
            ActionAssembler body;
            body.push(0.0).pushInt(1).push("super").op(0x3D).op(0x17);
            a.function("F", {}, body.take());
            a.push("F").op(0x1C).push("Date").op(0x1C).op(0x69);
            setVar(a, "f", [](ActionAssembler& b) { b.pushInt(0).push("F").op(0x40); });
            callMethod(a, "f", "getTime", 0);
            a.trace();
        },
        { "0" } },
    { "Sound: attach by linkage name, start, stop; stopAllSounds", 6,
        [](ActionAssembler& a) {
            setVar(a, "s", [](ActionAssembler& b) { b.pushInt(0).push("Sound").op(0x40); });
            a.push("music");
            callMethod(a, "s", "attachSound", 1);
            a.op(0x17);
            a.push(3.0).push(1.5);
            callMethod(a, "s", "start", 2);
            a.op(0x17);
            a.push(40.0);
            callMethod(a, "s", "setVolume", 1);
            a.op(0x17);
            callMethod(a, "s", "getVolume", 0);
            a.trace();
            a.push("music");
            callMethod(a, "s", "stop", 1);
            a.op(0x17);
            callMethod(a, "s", "stop", 0);
            a.op(0x17);
            a.op(0x09);
        },
        { "40" }, { "sound music at 1.5 x3", "stop sounds music", "stop sounds ", "stop sounds " } },
    { "Date in SWF 5 adds by its time value", 5,
        [](ActionAssembler& a) {
            a.push("t");
            newDate(a, { 1.5 });
            a.op(0x47).trace();
        },
        { "t1.5" } },
    { "Date in SWF 6 adds by its text", 6,
        [](ActionAssembler& a) {
            a.push("t");
            newDate(a, { 1.5 });
            a.op(0x47).trace();
        },
        { "tThu Jan 1 00:00:00 GMT+0000 1970" } },
    { "Add2 concatenates when either side is a string", 6,
        [](ActionAssembler& a) {
            a.push("a").push(1.0).op(0x47).trace();
            a.push(1.0).push(2.0).op(0x47).trace();
            a.pushBool(true).push("x").op(0x47).trace();
        },
        { "a1", "3", "truex" } },
    { "string actions", 5,
        [](ActionAssembler& a) {
            a.push("hello").op(0x14).trace();
            a.push("hello").push(2.0).push(3.0).op(0x15).trace();
            a.push("ab").push("cd").op(0x21).trace();
            a.push("A").op(0x32).trace();
            a.push(66.0).op(0x33).trace();
            a.push(-3.7).op(0x18).trace();
        },
        { "5", "ell", "abcd", "65", "B", "-3" } },
    { "bit operations", 5,
        [](ActionAssembler& a) {
            a.push(6.0).push(3.0).op(0x60).trace();
            a.push(1.0).push(31.0).op(0x63).trace();
            a.push(-1.0).push(28.0).op(0x65).trace();
            a.push(7.5).push(2.0).op(0x3F).trace();
        },
        { "2", "-2147483648", "15", "1.5" } },
    { "variables on the timeline and through paths", 5,
        [](ActionAssembler& a) {
            setVar(a, "x", [](ActionAssembler& b) { b.push(5.0); });
            traceVar(a, "x");
            setVar(a, "/a:v", [](ActionAssembler& b) { b.push("in a"); });
            traceVar(a, "a.v");
            traceVar(a, "_root.a.v");
            setVar(a, "a.b.w", [](ActionAssembler& b) { b.push("in b"); });
            traceVar(a, "/a/b:w");
            traceVar(a, "missing");
        },
        { "5", "in a", "in a", "in b", "undefined" } },
    { "properties by target path", 5,
        [](ActionAssembler& a) {
            a.push("a").pushInt(0).push(12.5).op(0x23);
            a.push("a").pushInt(0).op(0x22).trace();
            a.push("/a/b").pushInt(13).op(0x22).trace();
            a.push("a/b").pushInt(11).op(0x22).trace();
            a.push("").pushInt(5).op(0x22).trace();
            traceVar(a, "a._x");
        },
        { "12.5", "b", "/a/b", "5", "12.5" } },
    { "If and Jump make a loop", 5,
        [](ActionAssembler& a) {
            setVar(a, "i", [](ActionAssembler& b) { b.push(0.0); });
            a.label("top");
            a.push("i").op(0x1C).push(3.0).op(0x48).op(0x12).branchIf("done");
            traceVar(a, "i");
            a.push("i").push("i").op(0x1C).op(0x50).op(0x1D);
            a.jump("top");
            a.label("done").trace("end");
        },
        { "0", "1", "2", "end" } },
    { "functions, arguments and return", 5,
        [](ActionAssembler& a) {
            a.function("double", { "n" },
                ActionAssembler().push("n").op(0x1C).push(2.0).op(0x0C).op(0x3E).take());
            a.push(21.0);
            callFunction(a, "double", 1);
            a.trace();
            a.function("count", {}, ActionAssembler().push("arguments").op(0x1C).push("length").op(0x4E).op(0x3E).take());
            a.push(1.0).push(2.0).push(3.0);
            callFunction(a, "count", 3);
            a.trace();
        },
        { "42", "3" } },
    { "a function sets new variables on its timeline, var ones locally", 5,
        [](ActionAssembler& a) {
            a.function("f", {},
                ActionAssembler()
                    .push("global")
                    .push(1.0)
                    .op(0x1D)
                    .push("local")
                    .push(2.0)
                    .op(0x3C)
                    .take());
            callFunction(a, "f", 0);
            a.op(0x17);
            traceVar(a, "global");
            traceVar(a, "local");
        },
        { "1", "undefined" } },
    { "objects, arrays and methods", 6,
        [](ActionAssembler& a) {
            // o = {a: 1, b: "two"}; trace(o.b)
            a.push("o").push("a").push(1.0).push("b").push("two").pushInt(2).op(0x43).op(0x1D);
            a.push("o").op(0x1C).push("b").op(0x4E).trace();
            // arr = [1, 2, 3]; trace(arr.join("-")); trace(arr.length)
            a.push("arr").push(3.0).push(2.0).push(1.0).pushInt(3).op(0x42).op(0x1D);
            a.push("-");
            callMethod(a, "arr", "join", 1);
            a.trace();
            a.push("arr").op(0x1C).push("length").op(0x4E).trace();
            a.push(4.0);
            callMethod(a, "arr", "push", 1);
            a.op(0x17);
            traceVar(a, "arr");
            // "Hello".toUpperCase()
            a.pushInt(0).push("Hello").push("toUpperCase").op(0x52).trace();
            a.push(8.0).push(2.0).pushInt(2).push("Math").op(0x1C).push("pow").op(0x52).trace();
        },
        { "two", "1-2-3", "3", "1,2,3,4", "HELLO", "256" } },
    { "new with a script constructor and its prototype", 6,
        [](ActionAssembler& a) {
            a.function("Point", { "x" },
                ActionAssembler().push("this").op(0x1C).push("x").push("x").op(0x1C).op(0x4F).take());
            // Point.prototype.describe = function () { return "P" + this.x }
            a.push("Point").op(0x1C).push("prototype").op(0x4E).push("describe");
            a.function("", {},
                ActionAssembler().push("P").push("this").op(0x1C).push("x").op(0x4E).op(0x47).op(0x3E).take());
            a.op(0x4F);
            a.push("p").push(7.0).pushInt(1).push("Point").op(0x40).op(0x1D);
            callMethod(a, "p", "describe", 0);
            a.trace();
            a.push("p").op(0x1C).push("Point").op(0x1C).op(0x54).trace();
            a.push("p").op(0x1C).op(0x44).trace();
        },
        { "P7", "true", "object" } },
    { "constant pool and registers", 5,
        [](ActionAssembler& a) {
            a.constants({ "first", "second" });
            a.pushConstant(1).trace();
            a.push(9.0).storeRegister(2).op(0x17);
            a.pushRegister(2).trace();
        },
        { "second", "9" } },
    { "Try catches what Throw throws and runs finally", 7,
        [](ActionAssembler& a) {
            auto tryBody = ActionAssembler().push("boom").op(0x2A).take();
            auto catchBody = ActionAssembler().push("e").op(0x1C).trace().take();
            auto finallyBody = ActionAssembler().trace("finally").take();
            std::vector<std::uint8_t> data { 3 }; // catch and finally blocks
            auto u16 = [&](std::size_t n) {
                data.push_back(std::uint8_t(n));
                data.push_back(std::uint8_t(n >> 8));
            };
            u16(tryBody.size());
            u16(catchBody.size());
            u16(finallyBody.size());
            data.push_back('e');
            data.push_back(0);
            a.record(0x8F, data);
            for (auto* body : { &tryBody, &catchBody, &finallyBody })
                for (auto b : *body)
                    a.op(b);
            a.trace("after");
        },
        { "boom", "finally", "after" } },
    { "GotoFrame2 with numbers, labels and target paths", 5,
        [](ActionAssembler& a) {
            a.push(3.0).record(0x9F, { 1 });
            a.push("intro").record(0x9F, { 0 });
            a.push("/a:2").record(0x9F, { 0 });
            a.push(1.0).record(0x9F, { 3, 2, 0 });
        },
        {}, { "goto _root 2 play", "label _root intro stop", "goto a 1 stop", "goto _root 2 play" } },
    { "MovieClip methods and properties", 6,
        [](ActionAssembler& a) {
            a.push(2.0);
            callMethod(a, "a", "gotoAndStop", 1);
            a.op(0x17);
            a.push("a").op(0x1C).push("_currentframe").op(0x4E).trace();
            a.push("a").op(0x1C).push("_totalframes").op(0x4E).trace();
            a.push("a").op(0x1C).push("_alpha").push(50.0).op(0x4F);
            a.push("a").op(0x1C).push("_alpha").op(0x4E).trace();
            a.push("a").op(0x1C).push("b").op(0x4E).trace();
            a.push("a").op(0x1C).op(0x44).trace();
            a.push("a").op(0x1C).push("_parent").op(0x4E).op(0x45).trace();
        },
        { "2", "5", "50", "_level0.a.b", "movieclip", "_level0" }, { "goto a 1 stop" } },
    { "frame scripts of a nested clip see their own timeline", 5,
        [](ActionAssembler& a) {
            setVar(a, "here", [](ActionAssembler& b) { b.push("b's"); });
            traceVar(a, "_parent.b.here");
            a.push("this").op(0x1C).trace();
            traceVar(a, "_target");
        },
        { "b's", "_level0.a.b", "/a/b" }, {}, "a.b" },
    { "malformed records end the block without harm", 5,
        [](ActionAssembler& a) {
            a.trace("before");
            a.op(0x99).op(0x02).op(0x00).op(0x00).op(0x7F); // Jump far outside
            a.trace("never");
        },
        { "before" } },
    { "a record longer than the block is cut at its end", 5,
        [](ActionAssembler& a) {
            a.trace("ok");
            a.op(0x96).op(0xFF).op(0x7F).op(0x00).op('x');
        },
        { "ok" } },
    // ASSetPropFlags(o, "x", 1024): kept for version 7 and later.
    { "a property flagged for later versions is not seen", 6,
        [](ActionAssembler& a) {
            setVar(a, "o", [](ActionAssembler& b) { b.pushInt(0).push("Object").op(0x40); });
            a.push("o").op(0x1C).push("x").pushInt(1).op(0x4F);
            a.pushInt(0).pushInt(1024).push("x").push("o").op(0x1C).pushInt(4).push("ASSetPropFlags").op(0x3D).op(0x17);
            a.push("o").op(0x1C).push("x").op(0x4E).trace();
            // Clearing the flag brings it back.
            a.pushInt(1024).pushInt(0).push("x").push("o").op(0x1C).pushInt(4).push("ASSetPropFlags").op(0x3D).op(0x17);
            a.push("o").op(0x1C).push("x").op(0x4E).trace();
        },
        { "undefined", "1" } },
    // 16384 (0x4000) is kept for version 10 and later.
    { "a property flagged for version 10 is not seen by version 9", 9,
        [](ActionAssembler& a) {
            setVar(a, "o", [](ActionAssembler& b) { b.pushInt(0).push("Object").op(0x40); });
            a.push("o").op(0x1C).push("x").pushInt(1).op(0x4F);
            a.pushInt(0).pushInt(16384).push("x").push("o").op(0x1C).pushInt(4).push("ASSetPropFlags").op(0x3D).op(0x17);
            a.push("o").op(0x1C).push("x").op(0x4E).trace();
        },
        { "undefined" } },
    { "__proto__ keeps a value that is no object and then leads nowhere", 6,
        [](ActionAssembler& a) {
            setVar(a, "o", [](ActionAssembler& b) { b.pushInt(0).push("Object").op(0x40); });
            a.push("o").op(0x1C).push("__proto__").push("text").op(0x4F);
            a.push("o").op(0x1C).push("__proto__").op(0x4E).trace();
            a.push("o").op(0x1C).push("toString").op(0x4E).op(0x44).trace();
            // Set back to an object, the chain works again.
            a.push("o").op(0x1C).push("__proto__").push("Object").op(0x1C).push("prototype").op(0x4E).op(0x4F);
            a.push("o").op(0x1C).push("toString").op(0x4E).op(0x44).trace();
        },
        { "text", "undefined", "function" } },
    // Version 5 has no hasOwnProperty method, but ASnative(101, 5) is the
    // function and works there.
    { "hasOwnProperty through ASnative works in version 5", 5,
        [](ActionAssembler& a) {
            setVar(a, "o", [](ActionAssembler& b) { b.pushInt(0).push("Object").op(0x40); });
            a.push("o").op(0x1C).push("x").pushInt(1).op(0x4F);
            a.push("o").op(0x1C).push("has").pushInt(5).pushInt(101).pushInt(2).push("ASnative").op(0x3D).op(0x4F);
            a.push("x").pushInt(1).push("o").op(0x1C).push("has").op(0x52).trace();
            a.push("y").pushInt(1).push("o").op(0x1C).push("has").op(0x52).trace();
        },
        { "true", "false" } },
    // var bla = function () { trace(this.x); }; bla(); inside a function
    // with its own x: the call runs on that function's activation object.
    { "a function found among a call's variables runs on its activation", 6,
        [](ActionAssembler& a) {
            ActionAssembler inner;
            inner.push("this").op(0x1C).push("x").op(0x4E).trace();
            inner.push("this").op(0x1C).trace();
            ActionAssembler outer;
            outer.push("x").pushInt(3).op(0x3C);
            outer.push("bla").function("", {}, inner.take()).op(0x3C);
            outer.pushInt(0).push("bla").op(0x3D).op(0x17);
            a.push("x").pushInt(1).op(0x1D);
            a.function("outer", {}, outer.take());
            a.pushInt(0).push("outer").op(0x3D).op(0x17);
        },
        { "3", "[type Object]" } },
    // _global has no prototype, so it converts as undefined: it equals
    // null. A clip compared with < is no number, whatever its path.
    { "_global is bare and a clip compares as no number", 8,
        [](ActionAssembler& a) {
            a.push("_global").op(0x1C).push("valueOf").op(0x4E).op(0x44).trace();
            a.push("_global").op(0x1C).pushNull().op(0x49).trace(); // _global == null
            a.push("z").push("this").op(0x1C).op(0x48).trace(); // "z" < this
        },
        { "undefined", "true", "undefined" } },
    // ["a", "b"].sort(function (x, y) { trace(x + y); trace(arguments.caller); return 0; })
    { "sort asks with the earlier element first, from no calling function", 6,
        [](ActionAssembler& a) {
            ActionAssembler compare;
            compare.push("x").op(0x1C).push("y").op(0x1C).op(0x47).trace();
            compare.push("arguments").op(0x1C).push("caller").op(0x4E).trace();
            compare.pushInt(0).op(0x3E);
            setVar(a, "list", [](ActionAssembler& b) { b.push("b").push("a").pushInt(2).op(0x42); });
            a.function("compare", { "x", "y" }, compare.take());
            a.push("compare").op(0x1C).pushInt(1).push("list").op(0x1C).push("sort").op(0x52).op(0x17);
        },
        { "ab", "null" } },
    { "super calls each constructor up a chain of three", 6,
        [](ActionAssembler& a) {
            auto callSuper = [](ActionAssembler& b) -> ActionAssembler& { return b.pushInt(0).push("super").op(0x3D).op(0x17); };
            a.function("One", {}, ActionAssembler().trace("1").take());
            ActionAssembler two;
            callSuper(two).trace("2");
            a.function("Two", {}, two.take());
            ActionAssembler three;
            callSuper(three).trace("3");
            a.function("Three", {}, three.take());
            a.push("Two").op(0x1C).push("One").op(0x1C).op(0x69);
            a.push("Three").op(0x1C).push("Two").op(0x1C).op(0x69);
            a.pushInt(0).push("Three").op(0x40).op(0x17);
        },
        { "1", "2", "3" } },
    { "strings count characters, not bytes", 6,
        [](ActionAssembler& a) {
            a.push("a\xC3\xA4" "b").push("length").op(0x4E).trace();
            a.pushInt(1).pushInt(1).push("a\xC3\xA4" "b").push("charAt").op(0x52).trace();
            a.pushInt(1).pushInt(1).push("a\xC3\xA4" "b").push("charCodeAt").op(0x52).trace();
            a.pushInt(0).push("\xC3\xA4x").push("toUpperCase").op(0x52).trace();
            // unescape: UTF-8 bytes, a lone digit dropped with its "%", "+" a space.
            a.push("%C3%A4+%4").pushInt(1).push("unescape").op(0x3D).trace();
        },
        { "3", "\xC3\xA4", "228", "\xC3\x84X", "\xC3\xA4 " } },
};

// Listings name a case by its title rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ActionTable : public testing::TestWithParam<Case> { };

// Runs one row from assembly to comparison. The checks are EXPECTs, so a run that fails still
// shows which traces and timeline effects it produced.
TEST_P(ActionTable, TracesAndTimelineEffects)
{
    const Case& c = GetParam();
    FakeHost host;
    Interpreter interpreter(host, c.version);
    ActionAssembler a;
    c.build(a);
    auto status = interpreter.run(code(a.take()), host.clip(c.target));
    EXPECT_EQ(status, RunStatus::Completed) << interpreter.abandonReason();
    EXPECT_EQ(host.traces, c.traces);
    EXPECT_EQ(host.log, c.log);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "string actions"
// becomes "string_actions". Names must also be unique: two titles that differ only in punctuation
// would collide.
INSTANTIATE_TEST_SUITE_P(Actions, ActionTable, testing::ValuesIn(cases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

}
}
