#pragma once
// Pieces shared by the interpreter's source files.

#include <velmora/swf/script/Interpreter.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::swf::script {

// Every walk up a prototype chain stops after this many links. Scripts can
// build chains of any length (and, through links set before a check could
// see them, loops); an unbounded walk per lookup would cost time without end.
constexpr int maxPrototypeDepth = 256;

// Add the Date and Sound classes to the global object.
void installDate(Interpreter&);
void installSound(Interpreter&);
// The library classes, each in a file of its own.
void installArray(Interpreter&);
void installError(Interpreter&);
// ASnative, and the numbers under which it finds the built-in functions.
void installNativeTable(Interpreter&);
void registerNative(int group, int index, NativeFunction);
void installString(Interpreter&);
void installBroadcaster(Interpreter&);
void installTimers(Interpreter&);
void installXmlNode(Interpreter&);
void installXml(Interpreter&);
void installLoadVars(Interpreter&);
void installSharedObject(Interpreter&);
void installColor(Interpreter&);
void installPoint(Interpreter&);
void installRectangle(Interpreter&);
void installMatrix(Interpreter&);
void installColorTransform(Interpreter&);
void installTransform(Interpreter&);
void installStage(Interpreter&);
void installSystem(Interpreter&);
void installExternalInterface(Interpreter&);
// Classes of devices and services this player does not have (no camera,
// printer, screen reader or video stream), with what movies read of them.
void installCamera(Interpreter&);
void installPrintJob(Interpreter&);
void installContextMenuItem(Interpreter&);
void installVideo(Interpreter&);
void installAccessibility(Interpreter&);
// flash.filters and MovieClip.filters.
void installFilters(Interpreter&);

// XML.load and LoadVars.load: the file's text reaches onData on a later tick.
Value startObjectLoad(Interpreter&, Object* self, ValueList& args);

// URL-encoded variables (a=1&b=2) set on `target`.
void decodeVariables(Interpreter&, Object* target, const std::string& text);
// loadVariables: the file's variables land on the clip on a later tick.
void requestClipVariables(Interpreter&, Object* clip, const std::string& url);
// Text as characters and back (a broken UTF-8 byte stands for itself), and
// its length in characters.
std::u32string decodeUtf8(const std::string&);
std::string encodeUtf8(std::u32string_view);
std::size_t textLength(const std::string&);
// Clamps a relative index as slice and splice do: negative counts from the
// end; undefined gives `fallback`.
std::size_t relativeIndex(Interpreter&, const Value&, std::size_t size, std::size_t fallback);
// Appends one character as UTF-8.
void appendUtf8(std::string& out, unsigned codePoint);
// A loaded file's bytes as script text: a UTF-8 byte order mark dropped,
// UTF-16 (either order, by its mark) converted.
std::string loadedText(const std::vector<std::uint8_t>&);

// The + of scripts: text when either side is text, else a number.
Value addValues(Interpreter&, const Value&, const Value&);
// The same where the right operand is converted first (the Add2 action).
Value addValuesRightFirst(Interpreter&, const Value&, const Value&);
// "a" + b + "c" + ... as a script writes it: each object part converted as
// the + of scripts converts it (valueOf first), left to right.
Value concatenate(Interpreter&, std::initializer_list<Value> parts);
// new flash.geom.NAME(args...)
Value newGeom(Interpreter&, const char* name, ValueList args);

// The value a watcher of `name` on `o` turns `v` into (v itself when none).
Value applyWatcher(Interpreter&, Object* o, const std::string& name, Value v);
void installWatch(Interpreter&);

// Helpers for native functions.
inline Value argAt(const ValueList& args, std::size_t i) { return i < args.size() ? args[i] : Value(); }
inline void defineMethod(Interpreter& in, Object* on, const char* name, NativeFunction f)
{
    on->define(name, in.newFunction(f), DontEnum | DontDelete);
}
// A class: a constructor with a fresh prototype, defined on `where` (the
// global object or a package object such as flash.geom).
Object* defineClass(Interpreter&, Object* where, const char* name, NativeFunction constructor);
// The package object at a dotted path under _global ("flash.geom"), made
// as needed.
Object* packageObject(Interpreter&, const std::string& path);
// Calls `object[name](args)` if it is a function; undefined otherwise.
Value callMethod(Interpreter&, Object* object, const std::string& name, ValueList args);
// The MovieClip methods for the display list, geometry and drawing.
void installMovieClip(Interpreter&);
// The input classes (Key, Mouse, Selection) and the MovieClip methods that
// read the mouse (startDrag, stopDrag, hitTest).
void installKey(Interpreter&);
void installMouse(Interpreter&);
void installSelection(Interpreter&);
void installClipInput(Interpreter&);

// Makes an object a broadcaster, as AsBroadcaster.initialize does (and
// installs AsBroadcaster on first use).
void makeBroadcaster(Interpreter&, Object* broadcaster);
// The listeners of a broadcaster, copied (a handler may change them).
std::vector<Object*> listenersOf(Object* broadcaster);

// A run passed one of the limits: it is abandoned as a whole.
struct Abandon {
    std::string reason;
};

// An ActionScript exception (Throw) on its way to a Try.
struct Thrown {
    Value value;
};

struct Interpreter::Activation {
    const std::vector<std::uint8_t>* code { nullptr };
    Code keepCode;
    ConstantPool constants;
    ScopeChain scope; // outermost first; lookups go from the back
    std::size_t withObjects { 0 }; // how many at the back of `scope` came from With
    Object* self { nullptr };
    Object* locals { nullptr }; // the function's activation object, if any
    Object* callee { nullptr };
    Object* home { nullptr }; // where the called method was found
    Clip* target { nullptr }; // SetTarget moves this
    Clip* originalTarget { nullptr };
    bool targetMissing { false }; // the last SetTarget named no clip
    ValueList registers;
    std::size_t stackBase { 0 };
    Value returnValue;
    bool returned { false };
};

}
