#include "InputScript.h"

#include <velmora/swf/text/Utf8.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace velmora::conformance {

namespace {

namespace K = swf::input::KeyCode;

// Just enough JSON for the input files: objects, arrays, strings, numbers,
// true, false and null.
struct Json {
    // Only the member that fits the type is filled, and the others keep their empty defaults. Code
    // below relies on this: reading string from a number gives an empty string, and get on
    // anything but an object finds nothing.
    enum class Type { Null, Bool, Number, String, Array, Object } type { Type::Null };
    bool boolean { false };
    double number { 0 };
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    const Json* get(const std::string& key) const
    {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &it->second;
    }
};

// A recursive descent reader whose only state is the position m_at. parse skips space before a
// value and stops right behind it, so whoever looks for a comma, colon or bracket afterwards skips
// the space in between. A reader serves for one document, as the position is never set back.
class JsonReader {
public:
    explicit JsonReader(const std::string& text)
        : m_text(text)
    {
    }

    Result<Json> document()
    {
        Json value = VELMORA_TRY(parse(0));
        skipSpace();
        // Exactly one value may stand in the text, so "[] 1" is an error even though its first
        // value is good.
        if (m_at != m_text.size())
            return Error::make("trailing text in input.json");
        return value;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }

    Result<Json> parse(int depth)
    {
        // Each nested value costs a level of recursion, so the limit keeps a deeply nested file
        // from using up the stack. The outermost value has depth 0 and depth 64 is still accepted.
        if (depth > 64)
            return Error::make("input.json nests too deep");
        skipSpace();
        if (m_at >= m_text.size())
            return Error::make("input.json ends early");
        char c = m_text[m_at];
        Json value;
        if (c == '{') {
            value.type = Json::Type::Object;
            ++m_at;
            skipSpace();
            if (m_at < m_text.size() && m_text[m_at] == '}') {
                ++m_at;
                return value;
            }
            while (true) {
                skipSpace();
                // A key is read by the general parse and its type checked afterwards. This is also
                // what rejects a comma before the closing brace: in {"a":1,} the next key would
                // start at '}', which is no value.
                Json key = VELMORA_TRY(parse(depth + 1));
                if (key.type != Json::Type::String)
                    return Error::make("input.json: object key is no string");
                skipSpace();
                if (m_at >= m_text.size() || m_text[m_at] != ':')
                    return Error::make("input.json: ':' expected");
                ++m_at;
                // When a key occurs twice, the later value replaces the earlier one.
                value.object[key.string] = VELMORA_TRY(parse(depth + 1));
                skipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == '}') {
                    ++m_at;
                    return value;
                }
                return Error::make("input.json: ',' or '}' expected");
            }
        }
        if (c == '[') {
            value.type = Json::Type::Array;
            ++m_at;
            skipSpace();
            // The empty list is handled before the loop, since the loop expects a value first and
            // would reject ']'. For the same reason [1,] is an error.
            if (m_at < m_text.size() && m_text[m_at] == ']') {
                ++m_at;
                return value;
            }
            while (true) {
                value.array.push_back(VELMORA_TRY(parse(depth + 1)));
                skipSpace();
                if (m_at < m_text.size() && m_text[m_at] == ',') {
                    ++m_at;
                    continue;
                }
                if (m_at < m_text.size() && m_text[m_at] == ']') {
                    ++m_at;
                    return value;
                }
                return Error::make("input.json: ',' or ']' expected");
            }
        }
        if (c == '"') {
            value.type = Json::Type::String;
            ++m_at;
            while (m_at < m_text.size() && m_text[m_at] != '"') {
                char d = m_text[m_at++];
                if (d != '\\') {
                    value.string += d;
                    continue;
                }
                // A backslash as the last character leaves the loop and is then reported as an
                // unterminated string.
                if (m_at >= m_text.size())
                    break;
                char e = m_text[m_at++];
                switch (e) {
                case 'n': value.string += '\n'; break;
                case 't': value.string += '\t'; break;
                case 'r': value.string += '\r'; break;
                case 'b': value.string += '\b'; break;
                case 'f': value.string += '\f'; break;
                case 'u': {
                    // Checked first because substr would quietly return fewer than four digits at
                    // the end of the text.
                    if (m_at + 4 > m_text.size())
                        return Error::make("input.json: short \\u escape");
                    unsigned code = static_cast<unsigned>(std::stoul(m_text.substr(m_at, 4), nullptr, 16));
                    m_at += 4;
                    appendUtf8(value.string, code);
                    break;
                }
                // Covers the escaped quote, backslash and slash, which stand for themselves. An
                // unknown escape is accepted too and just loses its backslash.
                default: value.string += e; break;
                }
            }
            if (m_at >= m_text.size())
                return Error::make("input.json: unterminated string");
            ++m_at;
            return value;
        }
        // compare stops at the end of the text, so a cut-off word such as "tru" is simply unequal
        // and falls through to the number branch, which rejects it.
        if (m_text.compare(m_at, 4, "true") == 0) {
            m_at += 4;
            value.type = Json::Type::Bool;
            value.boolean = true;
            return value;
        }
        if (m_text.compare(m_at, 5, "false") == 0) {
            m_at += 5;
            value.type = Json::Type::Bool;
            return value;
        }
        if (m_text.compare(m_at, 4, "null") == 0) {
            m_at += 4;
            return value;
        }
        // What is left can only be a number. stod throws when it finds none or when the value is
        // out of range; both end with used at 0 and so in the same error. Otherwise used tells how
        // far to move on.
        std::size_t used = 0;
        try {
            value.number = std::stod(m_text.substr(m_at, 40), &used);
        } catch (...) {
            used = 0;
        }
        if (used == 0)
            return Error::make("input.json: unexpected character");
        m_at += used;
        value.type = Json::Type::Number;
        return value;
    }

    static void appendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // A reference, not a copy: the text must live as long as the reader. parseInputScript keeps to
    // this by using the reader within a single expression.
    const std::string& m_text;
    std::size_t m_at { 0 };
};

std::u32string decodeUtf8(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The first byte tells how many bytes follow, and each of those adds six bits. E2 82 AC
        // starts with 2, becomes 0x82 and then 0x20AC. The input is expected to be well-formed; a
        // sequence cut off by the end of the string yields the bits read so far.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t code = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        out += code;
    }
    return out;
}

// Key names as the files write them.
const std::map<std::string, std::pair<unsigned, char32_t>>& namedKeys()
{
    // Each name maps to a key code and the character the key types, with 0 for keys that type
    // none. Left and right variants share one code, so a script's LeftShift and RightShift are the
    // same key to the player.
    static const std::map<std::string, std::pair<unsigned, char32_t>> keys {
        { "Tab", { K::Tab, 9 } }, { "Enter", { K::Enter, 13 } }, { "Escape", { K::Escape, 27 } },
        { "Backspace", { K::Backspace, 8 } }, { "Delete", { K::Delete, 127 } }, { "Insert", { K::Insert, 0 } },
        { "Home", { K::Home, 0 } }, { "End", { K::End, 0 } }, { "PageUp", { K::PageUp, 0 } },
        { "PageDown", { K::PageDown, 0 } }, { "ArrowLeft", { K::Left, 0 } }, { "ArrowRight", { K::Right, 0 } },
        { "ArrowUp", { K::Up, 0 } }, { "ArrowDown", { K::Down, 0 } }, { "Space", { K::Space, 32 } },
        { "LeftShift", { K::Shift, 0 } }, { "RightShift", { K::Shift, 0 } }, { "Shift", { K::Shift, 0 } },
        { "LeftControl", { K::Control, 0 } }, { "RightControl", { K::Control, 0 } }, { "Control", { K::Control, 0 } },
        { "LeftAlt", { K::Alt, 0 } }, { "RightAlt", { K::Alt, 0 } }, { "Alt", { K::Alt, 0 } },
        { "CapsLock", { K::CapsLock, 0 } }, { "NumLock", { K::NumLock, 0 } },
    };
    return keys;
}

// The key code of the key that types a character.
unsigned codeForCharacter(char32_t c)
{
    // Letter keys use the code of the capital letter, so 'a' and 'A' both give 65. Digits are
    // their own code.
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return static_cast<unsigned>(c);
    // Both characters of a key lead to the same code, as on a US keyboard: '!' gives the code of
    // '1'. A character not listed gives 0.
    static const std::map<char32_t, unsigned> punctuation {
        { ' ', K::Space }, { ';', K::Semicolon }, { ':', K::Semicolon }, { '=', K::Equals }, { '+', K::Equals },
        { ',', K::Comma }, { '<', K::Comma }, { '-', K::Minus }, { '_', K::Minus }, { '.', K::Period },
        { '>', K::Period }, { '/', K::Slash }, { '?', K::Slash }, { '`', K::Backquote }, { '~', K::Backquote },
        { '[', K::LeftBracket }, { '{', K::LeftBracket }, { '\\', K::Backslash }, { '|', K::Backslash },
        { ']', K::RightBracket }, { '}', K::RightBracket }, { '\'', K::Quote }, { '"', K::Quote },
        { '!', '1' }, { '@', '2' }, { '#', '3' }, { '$', '4' }, { '%', '5' }, { '^', '6' }, { '&', '7' },
        { '*', '8' }, { '(', '9' }, { ')', '0' },
    };
    auto it = punctuation.find(c);
    return it == punctuation.end() ? 0 : it->second;
}

swf::input::KeyEvent keyOf(const Json* key)
{
    swf::input::KeyEvent event;
    if (!key)
        return event;
    // A key comes in two forms: a plain string names a special key, and an object with "Char"
    // holds the character typed. A name not in the table leaves the event as constructed.
    if (key->type == Json::Type::String) {
        auto it = namedKeys().find(key->string);
        if (it != namedKeys().end()) {
            event.code = it->second.first;
            event.character = it->second.second;
        }
        return event;
    }
    if (const Json* c = key->get("Char"); c && c->type == Json::Type::String) {
        auto text = decodeUtf8(c->string);
        if (!text.empty()) {
            // Only the first character counts. {"Char": "a"} gives the character 'a' with the code
            // of 'A'.
            event.character = text[0];
            event.code = codeForCharacter(text[0]);
        }
    }
    return event;
}

// The key that gives an editing command (TextControl's code).
swf::input::KeyEvent commandKey(const std::string& command)
{
    using swf::input::ControlModifier;
    using swf::input::ShiftModifier;
    // The values are key code, character and modifiers. An unknown command returns a default
    // event, which the caller recognises by its code of 0, so no entry here may have that code.
    static const std::map<std::string, swf::input::KeyEvent> keys {
        { "Paste", { 'V', 0, ControlModifier } }, { "Copy", { 'C', 0, ControlModifier } },
        { "Cut", { 'X', 0, ControlModifier } }, { "SelectAll", { 'A', 0, ControlModifier } },
        { "MoveLeft", { K::Left, 0, 0 } }, { "MoveRight", { K::Right, 0, 0 } },
        { "MoveLeftWord", { K::Left, 0, ControlModifier } }, { "MoveRightWord", { K::Right, 0, ControlModifier } },
        { "MoveLeftLine", { K::Home, 0, 0 } }, { "MoveRightLine", { K::End, 0, 0 } },
        { "MoveLeftDocument", { K::Home, 0, ControlModifier } }, { "MoveRightDocument", { K::End, 0, ControlModifier } },
        { "SelectLeft", { K::Left, 0, ShiftModifier } }, { "SelectRight", { K::Right, 0, ShiftModifier } },
        { "SelectLeftLine", { K::Home, 0, ShiftModifier } }, { "SelectRightLine", { K::End, 0, ShiftModifier } },
        { "Backspace", { K::Backspace, 8, 0 } }, { "Delete", { K::Delete, 127, 0 } }, { "Enter", { K::Enter, 13, 0 } },
    };
    auto it = keys.find(command);
    return it == keys.end() ? swf::input::KeyEvent {} : it->second;
}

swf::input::MouseButton buttonOf(const Json* b)
{
    // A missing button or any other name counts as the left one.
    if (b && b->string == "Right")
        return swf::input::MouseButton::Right;
    if (b && b->string == "Middle")
        return swf::input::MouseButton::Middle;
    return swf::input::MouseButton::Left;
}

}

Result<std::vector<InputEvent>> parseInputScript(const std::string& text)
{
    Json doc = VELMORA_TRY(JsonReader(text).document());
    if (doc.type != Json::Type::Array)
        return Error::make("input.json is no list");
    using Kind = InputEvent::Kind;
    static const std::map<std::string, Kind> kinds {
        { "Wait", Kind::Wait }, { "MouseMove", Kind::MouseMove }, { "MouseDown", Kind::MouseDown },
        { "MouseUp", Kind::MouseUp }, { "MouseWheel", Kind::MouseWheel }, { "KeyDown", Kind::KeyDown },
        { "KeyUp", Kind::KeyUp }, { "TextInput", Kind::TextInput }, { "ImePreedit", Kind::Composition },
        { "FocusGained", Kind::FocusGained }, { "FocusLost", Kind::FocusLost },
        { "TextControl", Kind::TextControl }, { "SetClipboardText", Kind::SetClipboardText },
    };
    std::vector<InputEvent> events;
    for (const Json& item : doc.array) {
        InputEvent e;
        const Json* type = item.get("type");
        // An item without a type, or with an unknown one, becomes Other and not an error. The
        // fields below are read for every kind alike, and those an item lacks keep their defaults
        // or count as absent.
        auto kind = type ? kinds.find(type->string) : kinds.end();
        e.kind = kind == kinds.end() ? Kind::Other : kind->second;
        if (const Json* pos = item.get("pos"); pos && pos->array.size() == 2) {
            e.x = pos->array[0].number;
            e.y = pos->array[1].number;
        }
        e.button = buttonOf(item.get("btn"));
        if (const Json* lines = item.get("lines"))
            e.lines = static_cast<int>(lines->number);
        e.key = keyOf(item.get("key"));
        // A command's key comes from "code" and replaces the one read from "key". A command
        // without a known key is turned into Other, so the replay does not send an empty key.
        if (e.kind == Kind::TextControl) {
            const Json* code = item.get("code");
            e.key = commandKey(code ? code->string : std::string());
            if (!e.key.code)
                e.kind = Kind::Other;
        }
        if (const Json* code = item.get("codepoint"); code && code->type == Json::Type::String)
            e.text = decodeUtf8(code->string);
        // Read after "codepoint", so "text" wins if an item has both.
        if (const Json* text = item.get("text"); text && text->type == Json::Type::String)
            e.text = decodeUtf8(text->string);
        // Only the first number of the list is used. It is raised to at least 0 first, because
        // converting a negative double to an unsigned type is undefined.
        if (const Json* cursor = item.get("cursor"); cursor && !cursor->array.empty())
            e.cursor = static_cast<std::size_t>(std::max(0.0, cursor->array[0].number));
        events.push_back(std::move(e));
    }
    return events;
}

Result<std::vector<InputEvent>> loadInputScript(const std::string& movieFolder)
{
    std::filesystem::path path = std::filesystem::path(movieFolder) / "input.json";
    // Having no script is normal and gives an empty list; only a file that exists but does not
    // parse is an error.
    if (!std::filesystem::exists(path))
        return std::vector<InputEvent> {};
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return parseInputScript(text.str());
}

// A press or release names where it happens; the desktop reports a move
// first only when the pointer is somewhere else.
void InputReplay::moveMouse(swf::Player& player, const InputEvent& e, Motion motion)
{
    if (motion == Motion::IfElsewhere && m_mouse && m_mouse->first == e.x && m_mouse->second == e.y)
        return;
    m_mouse = std::pair(e.x, e.y);
    player.mouseMove(e.x / m_scale, e.y / m_scale);
}

void InputReplay::deliverFrame(swf::Player& player)
{
    using Kind = InputEvent::Kind;
    player.setClipboard(&m_clipboard);
    player.input().setDeviceScale(m_scale);
    while (m_next < m_events.size()) {
        const InputEvent& e = m_events[m_next++];
        switch (e.kind) {
        case Kind::Wait: return;
        case Kind::MouseMove: moveMouse(player, e, Motion::Always); break;
        case Kind::MouseDown:
            moveMouse(player, e, Motion::IfElsewhere);
            player.mouseDown(e.button);
            break;
        case Kind::MouseUp:
            moveMouse(player, e, Motion::IfElsewhere);
            player.mouseUp(e.button);
            break;
        case Kind::MouseWheel: player.mouseWheel(e.lines); break;
        case Kind::KeyDown:
        case Kind::KeyUp: {
            // The keys held give the modifiers.
            swf::input::KeyEvent key = e.key;
            auto& in = player.input();
            if (in.isKeyDown(K::Shift))
                key.modifiers |= swf::input::ShiftModifier;
            if (in.isKeyDown(K::Control))
                key.modifiers |= swf::input::ControlModifier;
            if (in.isKeyDown(K::Alt))
                key.modifiers |= swf::input::AltModifier;
            if (e.kind == Kind::KeyDown)
                player.keyDown(key);
            else
                player.keyUp(key);
            break;
        }
        case Kind::TextInput: player.textInput(e.text); break;
        case Kind::Composition: player.composition(swf::input::Composition { e.text, e.cursor }); break;
        case Kind::FocusGained: player.stageFocus(true); break;
        case Kind::FocusLost: player.stageFocus(false); break;
        case Kind::TextControl: player.textCommand(e.key); break;
        case Kind::SetClipboardText: m_clipboard.setText(swf::text::encodeUtf8(e.text)); break;
        case Kind::Other: break;
        }
    }
}

}
