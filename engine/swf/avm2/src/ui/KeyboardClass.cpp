// flash.ui.Keyboard: the key codes scripts compare KeyboardEvent.keyCode
// with, and the state of the lock keys.

#include "../builtins/Helpers.h"

#include <string>

namespace velmora::swf::avm2 {

void installKeyboardClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.ui", "Keyboard", vm.objectClass, nullptr, nullptr, true);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    static const std::pair<const char*, int> codes[] = {
        { "BACKSPACE", 8 }, { "TAB", 9 }, { "ENTER", 13 }, { "COMMAND", 15 }, { "SHIFT", 16 }, { "CONTROL", 17 },
        { "ALTERNATE", 18 }, { "CAPS_LOCK", 20 }, { "NUMPAD", 21 }, { "ESCAPE", 27 }, { "SPACE", 32 }, { "PAGE_UP", 33 },
        { "PAGE_DOWN", 34 }, { "END", 35 }, { "HOME", 36 }, { "LEFT", 37 }, { "UP", 38 }, { "RIGHT", 39 }, { "DOWN", 40 },
        { "INSERT", 45 }, { "DELETE", 46 }, { "NUMPAD_0", 96 }, { "NUMPAD_1", 97 }, { "NUMPAD_2", 98 }, { "NUMPAD_3", 99 },
        { "NUMPAD_4", 100 }, { "NUMPAD_5", 101 }, { "NUMPAD_6", 102 }, { "NUMPAD_7", 103 }, { "NUMPAD_8", 104 },
        { "NUMPAD_9", 105 }, { "NUMPAD_MULTIPLY", 106 }, { "NUMPAD_ADD", 107 }, { "NUMPAD_ENTER", 108 },
        { "NUMPAD_SUBTRACT", 109 }, { "NUMPAD_DECIMAL", 110 }, { "NUMPAD_DIVIDE", 111 }, { "F1", 112 }, { "F2", 113 },
        { "F3", 114 }, { "F4", 115 }, { "F5", 116 }, { "F6", 117 }, { "F7", 118 }, { "F8", 119 }, { "F9", 120 },
        { "F10", 121 }, { "F11", 122 }, { "F12", 123 }, { "F13", 124 }, { "F14", 125 }, { "F15", 126 },
        { "SEMICOLON", 186 }, { "EQUAL", 187 }, { "COMMA", 188 }, { "MINUS", 189 }, { "PERIOD", 190 }, { "SLASH", 191 },
        { "BACKQUOTE", 192 }, { "LEFTBRACKET", 219 }, { "BACKSLASH", 220 }, { "RIGHTBRACKET", 221 }, { "QUOTE", 222 },
    };
    for (const auto& [name, code] : codes)
        vm.addConstant(cls, name, Value::uinteger(std::uint32_t(code)));
    // The letters and digits are their ASCII capitals.
    for (char c = 'A'; c <= 'Z'; ++c)
        vm.addConstant(cls, std::string(1, c), Value::uinteger(std::uint32_t(c)));
    static const char* const digits[] = { "NUMBER_0", "NUMBER_1", "NUMBER_2", "NUMBER_3", "NUMBER_4", "NUMBER_5",
        "NUMBER_6", "NUMBER_7", "NUMBER_8", "NUMBER_9" };
    for (int i = 0; i < 10; ++i)
        vm.addConstant(cls, digits[i], Value::uinteger(std::uint32_t('0' + i)));
    vm.addConstant(cls, "STRING_UPARROW", vm.str("\xEF\x9C\x80"));
    vm.addConstant(cls, "STRING_DOWNARROW", vm.str("\xEF\x9C\x81"));
    vm.addConstant(cls, "STRING_LEFTARROW", vm.str("\xEF\x9C\x82"));
    vm.addConstant(cls, "STRING_RIGHTARROW", vm.str("\xEF\x9C\x83"));
    vm.addStaticGetter(cls, "capsLock", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addStaticGetter(cls, "numLock", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addStaticGetter(cls, "hasVirtualKeyboard", [](Vm&, Value, Args) { return Value::boolean(false); });
    vm.addStaticGetter(cls, "physicalKeyboardType", [](Vm& vm, Value, Args) { return vm.str("alphanumeric"); });
    vm.addMethod(cls, "isAccessible", [](Vm&, Value, Args) { return Value::boolean(false); }, 0);
}

}
