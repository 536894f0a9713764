// swfdump --actions: prints action records as the format document lays them
// out. Offsets are from the start of the tag's action stream, so branch
// targets (next action + the signed offset) can be matched against them.

#include "Actions.h"

#include <velmora/swf/BitReader.h>
#include <velmora/swf/TagParsers.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmora::swfdump {

namespace {

// Functions inside functions deeper than this are not expanded, so a
// hostile stream cannot use up the native stack.
constexpr int maxNesting = 32;

const char* actionName(std::uint8_t op)
{
    switch (op) {
    case 0x00: return "End";
    case 0x04: return "NextFrame";
    case 0x05: return "PreviousFrame";
    case 0x06: return "Play";
    case 0x07: return "Stop";
    case 0x08: return "ToggleQuality";
    case 0x09: return "StopSounds";
    case 0x0A: return "Add";
    case 0x0B: return "Subtract";
    case 0x0C: return "Multiply";
    case 0x0D: return "Divide";
    case 0x0E: return "Equals";
    case 0x0F: return "Less";
    case 0x10: return "And";
    case 0x11: return "Or";
    case 0x12: return "Not";
    case 0x13: return "StringEquals";
    case 0x14: return "StringLength";
    case 0x15: return "StringExtract";
    case 0x17: return "Pop";
    case 0x18: return "ToInteger";
    case 0x1C: return "GetVariable";
    case 0x1D: return "SetVariable";
    case 0x20: return "SetTarget2";
    case 0x21: return "StringAdd";
    case 0x22: return "GetProperty";
    case 0x23: return "SetProperty";
    case 0x24: return "CloneSprite";
    case 0x25: return "RemoveSprite";
    case 0x26: return "Trace";
    case 0x27: return "StartDrag";
    case 0x28: return "EndDrag";
    case 0x29: return "StringLess";
    case 0x2A: return "Throw";
    case 0x2B: return "CastOp";
    case 0x2C: return "ImplementsOp";
    case 0x30: return "RandomNumber";
    case 0x31: return "MBStringLength";
    case 0x32: return "CharToAscii";
    case 0x33: return "AsciiToChar";
    case 0x34: return "GetTime";
    case 0x35: return "MBStringExtract";
    case 0x36: return "MBCharToAscii";
    case 0x37: return "MBAsciiToChar";
    case 0x3A: return "Delete";
    case 0x3B: return "Delete2";
    case 0x3C: return "DefineLocal";
    case 0x3D: return "CallFunction";
    case 0x3E: return "Return";
    case 0x3F: return "Modulo";
    case 0x40: return "NewObject";
    case 0x41: return "DefineLocal2";
    case 0x42: return "InitArray";
    case 0x43: return "InitObject";
    case 0x44: return "TypeOf";
    case 0x45: return "TargetPath";
    case 0x46: return "Enumerate";
    case 0x47: return "Add2";
    case 0x48: return "Less2";
    case 0x49: return "Equals2";
    case 0x4A: return "ToNumber";
    case 0x4B: return "ToString";
    case 0x4C: return "PushDuplicate";
    case 0x4D: return "StackSwap";
    case 0x4E: return "GetMember";
    case 0x4F: return "SetMember";
    case 0x50: return "Increment";
    case 0x51: return "Decrement";
    case 0x52: return "CallMethod";
    case 0x53: return "NewMethod";
    case 0x54: return "InstanceOf";
    case 0x55: return "Enumerate2";
    case 0x60: return "BitAnd";
    case 0x61: return "BitOr";
    case 0x62: return "BitXor";
    case 0x63: return "BitLShift";
    case 0x64: return "BitRShift";
    case 0x65: return "BitURShift";
    case 0x66: return "StrictEquals";
    case 0x67: return "Greater";
    case 0x68: return "StringGreater";
    case 0x69: return "Extends";
    case 0x81: return "GotoFrame";
    case 0x83: return "GetURL";
    case 0x87: return "StoreRegister";
    case 0x88: return "ConstantPool";
    case 0x8A: return "WaitForFrame";
    case 0x8B: return "SetTarget";
    case 0x8C: return "GotoLabel";
    case 0x8D: return "WaitForFrame2";
    case 0x8E: return "DefineFunction2";
    case 0x8F: return "Try";
    case 0x94: return "With";
    case 0x96: return "Push";
    case 0x99: return "Jump";
    case 0x9A: return "GetURL2";
    case 0x9B: return "DefineFunction";
    case 0x9D: return "If";
    case 0x9E: return "Call";
    case 0x9F: return "GotoFrame2";
    default: return nullptr;
    }
}

// Bounds-checked reads over one record's data; `short_` is set once a read
// wanted more than the record holds.
struct Fields {
    std::span<const std::uint8_t> data;
    std::size_t pos { 0 };
    bool short_ { false };

    bool more() const { return pos < data.size(); }
    std::uint8_t u8()
    {
        if (pos >= data.size()) {
            short_ = true;
            return 0;
        }
        return data[pos++];
    }
    std::uint16_t u16()
    {
        std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    std::string string()
    {
        if (pos >= data.size()) {
            short_ = true;
            return {};
        }
        const void* zero = std::memchr(data.data() + pos, 0, data.size() - pos);
        std::size_t end = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data.data()) : data.size();
        std::string s(reinterpret_cast<const char*>(data.data() + pos), end - pos);
        if (!zero)
            short_ = true;
        pos = end + 1;
        return s;
    }
};

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

class Disassembler {
public:
    explicit Disassembler(std::span<const std::uint8_t> code)
        : m_code(code)
    {
    }

    std::string run(int indent)
    {
        if (m_code.empty()) {
            line(indent, "<no actions>");
            return std::move(m_out);
        }
        block(0, m_code.size(), indent, 0, Stop::AtEnd);
        return std::move(m_out);
    }

private:
    enum class Stop { AtEnd, AtBlockEnd };

    void line(int indent, const std::string& text)
    {
        m_out.append(static_cast<std::size_t>(indent), ' ');
        m_out += text;
        m_out += '\n';
    }

    void block(std::size_t pos, std::size_t end, int indent, int depth, Stop stop);
    std::size_t body(const char* what, std::size_t at, std::size_t size, std::size_t limit, int indent, int depth);
    std::string operands(std::uint8_t op, Fields&, std::size_t next, std::size_t& bodySize, std::vector<std::size_t>& extra);
    std::string push(Fields&);
    std::string function2(Fields&, std::size_t& bodySize);
    std::string tryBlocks(Fields&, std::vector<std::size_t>& sizes);

    std::span<const std::uint8_t> m_code;
    std::vector<std::string> m_pool;
    bool m_poolInForce { false };
    std::string m_out;
};

// Prints `size` bytes at `at` as a nested block (clamped to `limit`) and
// returns where the block ends.
std::size_t Disassembler::body(const char* what, std::size_t at, std::size_t size, std::size_t limit, int indent, int depth)
{
    std::size_t end = at + size;
    if (end > limit) {
        line(indent + 4, std::string("<truncated: ") + what + " of " + std::to_string(size) + " bytes runs past its stream>");
        end = limit;
    }
    if (depth + 1 > maxNesting)
        line(indent + 4, "<nested too deep: body not shown>");
    else
        block(at, end, indent + 4, depth + 1, Stop::AtBlockEnd);
    return end;
}

void Disassembler::block(std::size_t pos, std::size_t end, int indent, int depth, Stop stop)
{
    char head[32];
    while (pos < end) {
        std::uint8_t op = m_code[pos];
        std::snprintf(head, sizeof head, "%06zu  ", pos);
        const char* name = actionName(op);
        std::string text = head;
        if (name) {
            text += name;
        } else {
            char buf[24];
            std::snprintf(buf, sizeof buf, "Unknown(0x%02X)", op);
            text += buf;
        }
        if (op == 0) {
            line(indent, text);
            if (stop == Stop::AtEnd && pos + 1 < end)
                line(indent, "<" + std::to_string(end - pos - 1) + " bytes after End>");
            if (stop == Stop::AtEnd)
                return;
            ++pos;
            continue;
        }
        std::size_t length = 0;
        std::size_t dataAt = pos + 1;
        bool clipped = false;
        if (op >= 0x80) {
            if (pos + 3 > end) {
                line(indent, text + "  <truncated: record header runs past the end>");
                return;
            }
            length = m_code[pos + 1] | (m_code[pos + 2] << 8);
            dataAt = pos + 3;
            if (dataAt + length > end) {
                clipped = true;
                length = end - dataAt;
            }
        }
        std::size_t next = dataAt + length;
        Fields f { m_code.subspan(dataAt, length) };
        std::size_t bodySize = 0;
        std::vector<std::size_t> extra;
        std::string ops = operands(op, f, next, bodySize, extra);
        if (!ops.empty())
            text += " " + ops;
        if (clipped)
            text += "  <truncated: record length runs past the end>";
        else if (f.short_)
            text += "  <truncated: fields run past the record>";
        line(indent, text);
        if (clipped)
            return;
        pos = next;
        if (op == 0x9B || op == 0x8E) {
            pos = body("function body", pos, bodySize, end, indent, depth);
        } else if (op == 0x94) {
            pos = body("with block", pos, bodySize, end, indent, depth);
        } else if (op == 0x8F && extra.size() == 3) {
            const char* names[3] = { "try block", "catch block", "finally block" };
            for (int i = 0; i < 3; ++i) {
                if (i > 0 && extra[static_cast<std::size_t>(i)] == 0)
                    continue; // an absent catch or finally
                line(indent + 2, std::string(i == 0 ? "try" : i == 1 ? "catch" : "finally") + ":");
                pos = body(names[i], pos, extra[static_cast<std::size_t>(i)], end, indent, depth);
            }
        }
    }
    if (stop == Stop::AtEnd)
        line(indent, "<no End action: the stream stops here>");
}

std::string Disassembler::push(Fields& f)
{
    std::string out;
    while (f.more()) {
        if (!out.empty())
            out += ", ";
        std::uint8_t type = f.u8();
        switch (type) {
        case 0:
            out += "string " + quoted(f.string());
            break;
        case 1: {
            std::uint32_t bits = f.u32();
            float v;
            std::memcpy(&v, &bits, 4);
            out += "float " + number(v);
            break;
        }
        case 2:
            out += "null";
            break;
        case 3:
            out += "undefined";
            break;
        case 4:
            out += "register " + std::to_string(f.u8());
            break;
        case 5:
            out += f.u8() ? "boolean true" : "boolean false";
            break;
        case 6: {
            // The high word comes first, each word little-endian.
            std::uint64_t hi = f.u32();
            std::uint64_t lo = f.u32();
            std::uint64_t bits = (hi << 32) | lo;
            double v;
            std::memcpy(&v, &bits, 8);
            out += "double " + number(v);
            break;
        }
        case 7:
            out += "integer " + std::to_string(static_cast<std::int32_t>(f.u32()));
            break;
        case 8:
        case 9: {
            std::size_t i = type == 8 ? f.u8() : f.u16();
            out += "constant " + std::to_string(i);
            if (m_poolInForce && i < m_pool.size())
                out += " " + quoted(m_pool[i]);
            else
                out += " <no such constant>";
            break;
        }
        default:
            out += "<unknown type " + std::to_string(type) + ": rest of record skipped>";
            return out;
        }
    }
    return out;
}

std::string Disassembler::function2(Fields& f, std::size_t& bodySize)
{
    std::string name = f.string();
    std::uint16_t count = f.u16();
    unsigned registers = f.u8();
    std::uint8_t lo = f.u8();
    std::uint8_t hi = f.u8();
    std::string out = quoted(name) + " (";
    for (std::uint16_t i = 0; i < count && !f.short_; ++i) {
        std::uint8_t reg = f.u8();
        std::string param = f.string();
        out += (i ? ", " : "") + param;
        if (reg)
            out += " in r" + std::to_string(reg);
    }
    out += ") registers " + std::to_string(registers) + " flags";
    // The first flag byte holds, from its top bit down: preload parent,
    // root, suppress super, preload super, suppress arguments, preload
    // arguments, suppress this, preload this; the second's low bit is
    // preload global.
    const char* flagNames[8] = { "preload-this", "suppress-this", "preload-arguments", "suppress-arguments",
        "preload-super", "suppress-super", "preload-root", "preload-parent" };
    bool any = false;
    for (int bit = 0; bit < 8; ++bit)
        if (lo & (1 << bit)) {
            out += std::string(" ") + flagNames[bit];
            any = true;
        }
    if (hi & 1) {
        out += " preload-global";
        any = true;
    }
    if (!any)
        out += " none";
    bodySize = f.u16();
    return out + " body " + std::to_string(bodySize) + " bytes";
}

std::string Disassembler::tryBlocks(Fields& f, std::vector<std::size_t>& extra)
{
    std::uint8_t flags = f.u8();
    std::size_t trySize = f.u16();
    std::size_t catchSize = f.u16();
    std::size_t finallySize = f.u16();
    std::string out = "try " + std::to_string(trySize) + " catch " + std::to_string(catchSize) + " finally "
        + std::to_string(finallySize);
    // The catch name (or register) is there whether or not the catch flag is.
    out += (flags & 4) ? " into register " + std::to_string(f.u8()) : " into " + quoted(f.string());
    out += (flags & 1) ? " has-catch" : " no-catch";
    out += (flags & 2) ? " has-finally" : " no-finally";
    // The three blocks follow one another by their sizes, flags or not.
    extra = { trySize, catchSize, finallySize };
    return out;
}

std::string Disassembler::operands(std::uint8_t op, Fields& f, std::size_t next, std::size_t& bodySize, std::vector<std::size_t>& extra)
{
    switch (op) {
    case 0x81:
        return "frame " + std::to_string(f.u16());
    case 0x83: {
        std::string url = f.string();
        return "url " + quoted(url) + " target " + quoted(f.string());
    }
    case 0x87:
        return "register " + std::to_string(f.u8());
    case 0x88: {
        std::uint16_t count = f.u16();
        m_pool.clear();
        for (std::uint16_t i = 0; i < count && !f.short_; ++i)
            m_pool.push_back(f.string());
        m_poolInForce = true;
        std::string out = std::to_string(count) + " constants";
        for (std::size_t i = 0; i < m_pool.size(); ++i)
            out += (i ? ", " : ": ") + std::to_string(i) + "=" + quoted(m_pool[i]);
        return out;
    }
    case 0x8A: {
        std::uint16_t frame = f.u16();
        return "frame " + std::to_string(frame) + " skip " + std::to_string(f.u8());
    }
    case 0x8B:
        return "target " + quoted(f.string());
    case 0x8C:
        return "label " + quoted(f.string());
    case 0x8D:
        return "skip " + std::to_string(f.u8());
    case 0x96:
        return push(f);
    case 0x99:
    case 0x9D: {
        auto offset = static_cast<std::int16_t>(f.u16());
        long long target = static_cast<long long>(next) + offset;
        return "offset " + std::to_string(offset) + " -> " + std::to_string(target);
    }
    case 0x9A: {
        std::uint8_t flags = f.u8();
        const char* methods[4] = { "none", "GET", "POST", "reserved" };
        std::string out = std::string("method ") + methods[flags >> 6];
        if (flags & 2)
            out += " load-target";
        if (flags & 1)
            out += " load-variables";
        return out;
    }
    case 0x9F: {
        std::uint8_t flags = f.u8();
        std::string out = (flags & 1) ? "play" : "stop";
        if (flags & 2)
            out += " scene-bias " + std::to_string(f.u16());
        return out;
    }
    case 0x9B: {
        std::string name = f.string();
        std::uint16_t count = f.u16();
        std::string out = quoted(name) + " (";
        for (std::uint16_t i = 0; i < count && !f.short_; ++i)
            out += (i ? ", " : "") + f.string();
        bodySize = f.u16();
        return out + ") body " + std::to_string(bodySize) + " bytes";
    }
    case 0x8E:
        return function2(f, bodySize);
    case 0x8F:
        return tryBlocks(f, extra);
    case 0x94:
        bodySize = f.u16();
        return "body " + std::to_string(bodySize) + " bytes";
    default:
        if (op >= 0x80 && f.data.size() > 0)
            return "<" + std::to_string(f.data.size()) + " bytes of operands>";
        return {};
    }
}

std::string actionsWithHeading(const std::string& heading, std::span<const std::uint8_t> code, int indent)
{
    return std::string(static_cast<std::size_t>(indent), ' ') + heading + "\n" + disassembleActions(code, indent + 2);
}

// DefineButton: records up to a zero byte, then the actions.
std::string buttonActions(std::span<const std::uint8_t> body, int indent)
{
    swf::BitReader r(body);
    if (!r.u16())
        return {};
    for (;;) {
        auto flags = r.u8();
        if (!flags)
            return std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: button records>\n";
        if (flags.value() == 0)
            break;
        if (!r.u16() || !r.u16() || !swf::readMatrix(r))
            return std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: button records>\n";
    }
    return actionsWithHeading("actions:", body.subspan(r.position()), indent);
}

// DefineButton2: BUTTONCONDACTION records from ActionOffset on, each with
// its size (0 on the last), its conditions and its actions.
std::string button2Actions(std::span<const std::uint8_t> body, int indent)
{
    if (body.size() < 5)
        return {};
    std::size_t offset = body[3] | (body[4] << 8);
    if (offset == 0)
        return {};
    std::size_t pos = 3 + offset;
    std::string out;
    while (pos < body.size()) {
        if (pos + 4 > body.size()) {
            out += std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: condition record header>\n";
            break;
        }
        std::size_t size = body[pos] | (body[pos + 1] << 8);
        unsigned conditions = body[pos + 2] | (body[pos + 3] << 8);
        std::size_t end = size == 0 ? body.size() : std::min(body.size(), pos + size);
        if (size != 0 && size < 4)
            end = body.size();
        char heading[64];
        std::snprintf(heading, sizeof heading, "condition 0x%04x (key %u):", conditions & 0x1FF, conditions >> 9);
        out += actionsWithHeading(heading, body.subspan(pos + 4, end - (pos + 4)), indent);
        if (size == 0 || end == body.size())
            break;
        pos = end;
    }
    return out;
}

// CLIPACTIONS: reserved u16, all-events flags, then records of event flags,
// a u32 size, a key code for KeyPress, and the actions; zero flags end it.
// Flags are 32 bits from SWF 6 on, 16 before.
std::string clipActions(std::span<const std::uint8_t> b, std::uint8_t swfVersion, int indent)
{
    std::size_t flagSize = swfVersion >= 6 ? 4 : 2;
    auto read = [&](std::size_t at, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
        return v;
    };
    std::string out;
    std::size_t pos = 2 + flagSize;
    while (pos + flagSize <= b.size()) {
        std::uint32_t events = read(pos, flagSize);
        pos += flagSize;
        if (events == 0)
            return out;
        if (pos + 4 > b.size())
            break;
        std::size_t size = read(pos, 4);
        pos += 4;
        bool cut = size > b.size() - pos;
        std::size_t end = cut ? b.size() : pos + size;
        char heading[64];
        // KeyPress is bit 17 counted from the top of the 32-bit flags.
        bool keyPress = flagSize == 4 && (events & 0x00020000);
        if (keyPress && pos < end) {
            std::snprintf(heading, sizeof heading, "events 0x%0*x key %u:", static_cast<int>(flagSize * 2), events, b[pos]);
            ++pos;
        } else {
            std::snprintf(heading, sizeof heading, "events 0x%0*x:", static_cast<int>(flagSize * 2), events);
        }
        out += actionsWithHeading(heading, b.subspan(pos, end - pos), indent);
        if (cut)
            out += std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: clip action record>\n";
        pos = end;
    }
    return out + std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: clip actions without an end>\n";
}

}

std::string disassembleActions(std::span<const std::uint8_t> code, int indent)
{
    return Disassembler(code).run(indent);
}

std::string disassembleTag(const swf::Tag& tag, std::uint8_t swfVersion, int indent)
{
    switch (tag.code) {
    case 12:
        return disassembleActions(tag.body, indent);
    case 59:
        if (tag.body.size() < 2)
            return std::string(static_cast<std::size_t>(indent), ' ') + "<truncated: no sprite id>\n";
        return actionsWithHeading("sprite " + std::to_string(tag.body[0] | (tag.body[1] << 8)) + ":", tag.body.subspan(2), indent);
    case 7:
        return buttonActions(tag.body, indent);
    case 34:
        return button2Actions(tag.body, indent);
    case 26:
    case 70: {
        swf::BitReader r(tag.body);
        auto place = swf::readPlaceObject(r, tag.code == 26 ? 2 : 3, swfVersion);
        if (!place || place.value().clipActions.empty())
            return {};
        return clipActions(place.value().clipActions, swfVersion, indent);
    }
    default:
        return {};
    }
}

}
