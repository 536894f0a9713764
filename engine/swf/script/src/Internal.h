#pragma once
// Pieces shared by the interpreter's source files.

#include <velmora/swf/script/Interpreter.h>

#include <string>
#include <vector>

namespace velmora::swf::script {

// Every walk up a prototype chain stops after this many links. Scripts can
// build chains of any length (and, through links set before a check could
// see them, loops); an unbounded walk per lookup would cost time without end.
constexpr int maxPrototypeDepth = 256;

// Add the Date and Sound classes to the global object.
void installDate(Interpreter&);
void installSound(Interpreter&);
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
    Object* self { nullptr };
    Object* locals { nullptr }; // the function's activation object, if any
    Object* callee { nullptr };
    Clip* target { nullptr }; // SetTarget moves this
    Clip* originalTarget { nullptr };
    ValueList registers;
    std::size_t stackBase { 0 };
    Value returnValue;
    bool returned { false };
};

}
