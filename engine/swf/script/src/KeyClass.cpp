// The Key object: which keys are held, the last key pressed, and listeners
// told of every key pressed and released while the stage has the focus.

#include "Internal.h"

#include <velmora/swf/script/InputHost.h>

namespace velmora::swf::script {

namespace {

using Args = ValueList;

// A missing argument, NaN, a negative number and 256 or more all become key code 0. The range test
// must come before the cast, because converting a double that unsigned cannot hold is undefined,
// and NaN fails both comparisons. Fractions are cut, so 65.7 asks for key 65.
unsigned codeArg(Interpreter& in, Args& args)
{
    double n = args.empty() ? 0 : in.toNumber(args[0]);
    return n >= 0 && n < 256 ? static_cast<unsigned>(n) : 0;
}

Value keyIsDown(Interpreter& in, Object*, Args& args)
{
    InputHost* input = in.host().input();
    // Without an input host the answer is false, and the argument is then not even converted to a
    // number.
    return input && input->isKeyDown(codeArg(in, args));
}

Value keyIsToggled(Interpreter& in, Object*, Args& args)
{
    InputHost* input = in.host().input();
    return input && input->isKeyToggled(codeArg(in, args));
}

Value keyGetCode(Interpreter& in, Object*, Args&)
{
    InputHost* input = in.host().input();
    // With no input host the script still gets the number 0, not undefined.
    return static_cast<double>(input ? input->lastKeyCode() : 0);
}

Value keyGetAscii(Interpreter& in, Object*, Args&)
{
    InputHost* input = in.host().input();
    return static_cast<double>(input ? input->lastKeyCharacter() : 0);
}

}

void installKey(Interpreter& in)
{
    Object* key = in.newObject();
    in.global()->define("Key", key, DontEnum);
    key->define("isDown", in.newFunction(keyIsDown), DontEnum);
    key->define("isToggled", in.newFunction(keyIsToggled), DontEnum);
    key->define("getCode", in.newFunction(keyGetCode), DontEnum);
    key->define("getAscii", in.newFunction(keyGetAscii), DontEnum);
    makeBroadcaster(in, key);
    // The key codes are locked against change and deletion, unlike the methods above, which carry
    // DontEnum alone.
    const std::uint8_t constant = DontEnum | DontDelete | ReadOnly;
    static constexpr std::pair<const char*, int> codes[] = {
        { "BACKSPACE", 8 }, { "CAPSLOCK", 20 }, { "CONTROL", 17 }, { "DELETEKEY", 46 }, { "DOWN", 40 }, { "END", 35 },
        { "ENTER", 13 }, { "ESCAPE", 27 }, { "HOME", 36 }, { "INSERT", 45 }, { "LEFT", 37 }, { "PGDN", 34 },
        { "PGUP", 33 }, { "RIGHT", 39 }, { "SHIFT", 16 }, { "SPACE", 32 }, { "TAB", 9 }, { "UP", 38 }, { "ALT", 18 },
    };
    for (const auto& [name, code] : codes)
        key->define(name, code, constant);
}

}
