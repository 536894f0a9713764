// The action loop: one action record at a time, SWF 3 to SWF 7.

#include "Internal.h"

#include <velmora/swf/CodePage.h>
#include <velmora/swf/script/InputHost.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <unordered_set>

namespace velmora::swf::script {

namespace {

// Tells nested blocks that a Return ran, so that they unwind too. As the largest size_t, it cannot
// be mistaken for a position in the code.
constexpr std::size_t returnedPc = static_cast<std::size_t>(-1);

// Reads the fields of one action record; every read is bounds-checked and a
// short record reads as zeros.
class Fields {
public:
    // `legacy`, for SWF 5 and earlier, converts strings from the player's
    // code page.
    Fields(const std::uint8_t* data, std::size_t size, const LegacyText* legacy)
        : m_data(data)
        , m_size(size)
        , m_legacy(legacy)
    {
    }
    // The position moves on even past the end, so a short record still finishes and more() turns
    // false.
    std::uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : (m_pos++, 0); }
    std::uint16_t u16()
    {
        // The low byte is read in its own statement because the operands of | have no fixed order
        // of evaluation, and each read moves the position.
        std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    std::uint32_t u32()
    {
        std::uint32_t lo = u16();
        return lo | (static_cast<std::uint32_t>(u16()) << 16);
    }
    // Reads up to a zero byte, or to the end of the record when there is none, and steps over the
    // terminator.
    std::string string()
    {
        // Earlier reads may have left the position beyond the end, and then the unsigned m_size -
        // m_pos below would wrap to a huge length.
        if (m_pos >= m_size)
            return {};
        const void* zero = std::memchr(m_data + m_pos, 0, m_size - m_pos);
        std::size_t end = zero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - m_data) : m_size;
        std::string s(reinterpret_cast<const char*>(m_data + m_pos), end - m_pos);
        m_pos = end + 1;
        return m_legacy ? m_legacy->toUtf8(s) : s;
    }
    bool more() const { return m_pos < m_size; }

private:
    // Borrowed: it points into the running code, which has to outlive this reader.
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos { 0 };
    // Null leaves the bytes of strings as they are.
    const LegacyText* m_legacy;
};

// The seed is fixed, so each run of the process draws the same sequence, shared by the
// interpreters in it.
std::mt19937& randomEngine()
{
    static std::mt19937 engine { 12345 };
    return engine;
}

// The multibyte string actions count characters of UTF-8 text.
std::size_t utf8Length(const std::string& s)
{
    // Continuation bytes look like 10xxxxxx and are not counted, so a two-byte letter counts once.
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

}

// Runs the body of a With or Try through a nested execute() and returns that call's result. Going
// through here is what counts these blocks against the nesting limit.
std::size_t Interpreter::executeBlock(Activation& a, std::size_t pc, std::size_t end)
{
    if (m_blockDepth >= m_limits.maxBlockNesting)
        abandon("try and with blocks nested too deep");
    ++m_blockDepth;
    // A destructor lowers the depth, so it is restored on a normal return and equally when a
    // script's exception passes through.
    struct Nesting {
        unsigned& depth;
        ~Nesting() { --depth; }
    } nesting { m_blockDepth };
    return execute(a, pc, end);
}

std::size_t Interpreter::execute(Activation& a, std::size_t pc, std::size_t end)
{
    checkNativeStack();
    const std::vector<std::uint8_t>& code = *a.code;
    end = std::min(end, code.size());
    // A jump out of this block (a With body, a function) ends it here.
    const std::size_t begin = pc;
    while (pc >= begin && pc < end) {
        charge(1);
        std::uint8_t op = code[pc];
        std::size_t length = 0;
        std::size_t dataAt = pc + 1;
        if (op == 0)
            return end;
        if (op >= 0x80) {
            if (pc + 3 > code.size())
                return end;
            length = code[pc + 1] | (code[pc + 2] << 8);
            dataAt = pc + 3;
            if (dataAt + length > code.size())
                length = code.size() - dataAt;
        }
        std::size_t next = dataAt + length;
        Fields f(code.data() + dataAt, length, m_legacyText.get());

        switch (op) {
        // ---- SWF 3
        case 0x04: // NextFrame
            if (a.target)
                m_host.gotoFrame(a.target, m_host.currentFrame(a.target) + 1, GotoPlay::Stop);
            break;
        case 0x05: // PreviousFrame
            if (a.target) {
                std::size_t current = m_host.currentFrame(a.target);
                if (current > 0)
                    m_host.gotoFrame(a.target, current - 1, GotoPlay::Stop);
            }
            break;
        case 0x06:
            if (a.target)
                m_host.play(a.target);
            break;
        case 0x07:
            if (a.target)
                m_host.stop(a.target);
            break;
        case 0x08: // ToggleQuality
            break;
        case 0x09: // StopSounds
            m_host.stopSounds({});
            break;
        case 0x81: // GotoFrame
            if (a.target)
                m_host.gotoFrame(a.target, f.u16(), GotoPlay::Stop);
            break;
        case 0x83: { // GetURL
            std::string url = f.string();
            std::string target = f.string();
            m_host.getURL(url, target, "");
            break;
        }
        case 0x8A: // WaitForFrame: everything is loaded
        case 0x8D: // WaitForFrame2
            if (op == 0x8D)
                pop(a);
            break;
        case 0x8B: { // SetTarget
            std::string path = f.string();
            a.target = path.empty() ? a.originalTarget : resolveTarget(path, a.originalTarget);
            a.targetMissing = !a.target;
            break;
        }
        case 0x8C: // GotoLabel
            if (a.target)
                m_host.gotoLabel(a.target, f.string(), GotoPlay::Stop);
            break;

        // ---- SWF 4: stack, arithmetic, strings, control flow
        case 0x96: { // Push
            while (f.more()) {
                std::uint8_t type = f.u8();
                switch (type) {
                case 0:
                    push(a, f.string());
                    break;
                case 1: {
                    std::uint32_t bits = f.u32();
                    float value;
                    std::memcpy(&value, &bits, 4);
                    push(a, static_cast<double>(value));
                    break;
                }
                case 2:
                    push(a, Value::null());
                    break;
                case 3:
                    push(a, Value());
                    break;
                case 4: {
                    std::uint8_t r = f.u8();
                    push(a, r < a.registers.size() ? a.registers[r] : Value());
                    break;
                }
                case 5:
                    push(a, f.u8() != 0);
                    break;
                case 6: {
                    // The high word comes first, each word little-endian.
                    std::uint64_t hi = f.u32();
                    std::uint64_t lo = f.u32();
                    std::uint64_t bits = (hi << 32) | lo;
                    double value;
                    std::memcpy(&value, &bits, 8);
                    push(a, value);
                    break;
                }
                case 7:
                    push(a, static_cast<double>(static_cast<std::int32_t>(f.u32())));
                    break;
                case 8:
                case 9: {
                    std::size_t i = type == 8 ? f.u8() : f.u16();
                    if (a.constants && i < a.constants->size())
                        push(a, (*a.constants)[i]);
                    else
                        push(a, Value());
                    break;
                }
                default:
                    // An unknown type ends the record.
                    goto pushDone;
                }
            }
        pushDone:
            break;
        }
        case 0x17:
            pop(a);
            break;
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D: {
            double b = toNumber(pop(a));
            double x = toNumber(pop(a));
            double r = op == 0x0A ? x + b : op == 0x0B ? x - b : op == 0x0C ? x * b : 0;
            if (op == 0x0D) {
                if (b == 0 && m_version < 5) {
                    push(a, "#ERROR#");
                    break;
                }
                r = x / b;
            }
            push(a, r);
            break;
        }
        case 0x0E: // Equals
        case 0x0F: { // Less
            double b = toNumber(pop(a));
            double x = toNumber(pop(a));
            bool r = op == 0x0E ? x == b : x < b;
            if (m_version < 5)
                push(a, r ? 1.0 : 0.0);
            else
                push(a, r);
            break;
        }
        case 0x10: // And
        case 0x11: { // Or
            bool b = toBoolean(pop(a));
            bool x = toBoolean(pop(a));
            bool r = op == 0x10 ? x && b : x || b;
            if (m_version < 5)
                push(a, r ? 1.0 : 0.0);
            else
                push(a, r);
            break;
        }
        case 0x12: { // Not
            bool r = !toBoolean(pop(a));
            if (m_version < 5)
                push(a, r ? 1.0 : 0.0);
            else
                push(a, r);
            break;
        }
        case 0x13: // StringEquals
        case 0x29: // StringLess
        case 0x68: { // StringGreater
            std::string b = toString(pop(a));
            std::string x = toString(pop(a));
            bool r = op == 0x13 ? x == b : op == 0x29 ? x < b : x > b;
            if (m_version < 5)
                push(a, r ? 1.0 : 0.0);
            else
                push(a, r);
            break;
        }
        case 0x14: { // StringLength
            // Movies of version 6 and later count characters.
            std::string s = toString(pop(a));
            push(a, static_cast<double>(m_version >= 6 ? textLength(s) : s.size()));
            break;
        }
            break;
        case 0x31: // MBStringLength
            push(a, static_cast<double>(utf8Length(toString(pop(a)))));
            break;
        case 0x21: { // StringAdd
            std::string b = toString(pop(a));
            std::string x = toString(pop(a));
            checkString(x.size() + b.size());
            push(a, x + b);
            break;
        }
        case 0x15: // StringExtract
        case 0x35: { // MBStringExtract
            double count = toNumber(pop(a));
            double index = toNumber(pop(a));
            std::string s = toString(pop(a));
            // 1-based index; out-of-range parts give what is there.
            double start = std::isnan(index) ? 0 : std::max(0.0, index - 1);
            if (start >= static_cast<double>(s.size()) || std::isnan(count) || count <= 0) {
                push(a, std::string());
                break;
            }
            auto from = static_cast<std::size_t>(start);
            std::size_t n = count >= static_cast<double>(s.size()) ? s.size() : static_cast<std::size_t>(count);
            push(a, s.substr(from, n));
            break;
        }
        case 0x18: { // ToInteger
            double n = toNumber(pop(a));
            push(a, std::isfinite(n) ? std::trunc(n) : (std::isnan(n) ? 0.0 : n));
            break;
        }
        case 0x32: // CharToAscii
        case 0x36: { // MBCharToAscii
            std::string s = toString(pop(a));
            push(a, s.empty() ? NAN : static_cast<double>(static_cast<unsigned char>(s[0])));
            break;
        }
        case 0x33: // AsciiToChar
        case 0x37: { // MBAsciiToChar
            double n = toNumber(pop(a));
            auto c = static_cast<unsigned>(toInt32(n)) & 0xFFFF;
            // A zero code gives the empty text; AsciiToChar takes one byte,
            // a character of the Latin-1 range.
            if (op == 0x33)
                c &= 0xFF;
            std::string s;
            if (c == 0) {
            } else if (c < 0x80) {
                s.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                s.push_back(static_cast<char>(0xC0 | (c >> 6)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                s.push_back(static_cast<char>(0xE0 | (c >> 12)));
                s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
            push(a, s);
            break;
        }
        case 0x99: { // Jump
            auto offset = static_cast<std::int16_t>(f.u16());
            auto target = static_cast<std::ptrdiff_t>(next) + offset;
            if (target < 0 || static_cast<std::size_t>(target) > code.size())
                return end;
            next = static_cast<std::size_t>(target);
            break;
        }
        case 0x9D: { // If
            auto offset = static_cast<std::int16_t>(f.u16());
            if (toBoolean(pop(a))) {
                auto target = static_cast<std::ptrdiff_t>(next) + offset;
                if (target < 0 || static_cast<std::size_t>(target) > code.size())
                    return end;
                next = static_cast<std::size_t>(target);
            }
            break;
        }
        case 0x9E: { // Call: runs a frame's actions as a subroutine
            Value frame = pop(a);
            (void)frame;
            break;
        }
        case 0x1C: { // GetVariable
            std::string name = toString(pop(a));
            push(a, getVariable(a, name));
            break;
        }
        case 0x1D: { // SetVariable
            Value v = pop(a);
            std::string name = toString(pop(a));
            setVariable(a, name, std::move(v));
            break;
        }
        case 0x9A: { // GetURL2
            std::uint8_t flags = f.u8();
            std::string target = toString(pop(a));
            std::string url = toString(pop(a));
            std::uint8_t method = flags >> 6;
            // LoadVariablesFlag (bit 0): the file's variables go to the
            // clip or level that the target names.
            if (flags & 1) {
                Clip* clip = resolveTarget(target, a.target);
                if (Object* o = clipObject(clip))
                    requestClipVariables(*this, o, url);
                break;
            }
            m_host.getURL(url, target, method == 1 ? "GET" : method == 2 ? "POST" : "");
            break;
        }
        case 0x9F: { // GotoFrame2
            std::uint8_t flags = f.u8();
            std::size_t bias = (flags & 2) ? f.u16() : 0;
            gotoFrameValue(a, pop(a), (flags & 1) ? GotoPlay::Play : GotoPlay::Stop, bias);
            break;
        }
        case 0x20: { // SetTarget2
            Value t = pop(a);
            if (Object* o = t.asObject(); o && o->kind() == ObjectKind::Clip)
                a.target = o->clip;
            else {
                std::string path = toString(t);
                a.target = path.empty() ? a.originalTarget : resolveTarget(path, a.originalTarget);
            }
            a.targetMissing = !a.target;
            break;
        }
        case 0x22: { // GetProperty
            double index = toNumber(pop(a));
            Value t = pop(a);
            Clip* clip = nullptr;
            if (Object* o = t.asObject(); o && o->kind() == ObjectKind::Clip)
                clip = o->clip;
            else {
                clip = propertyTarget(a, toString(t));
            }
            // Indices beyond the table name nothing (and a double that
            // large has no size_t value).
            if (!(index >= 0 && index < static_cast<double>(clipPropertyCount)))
                push(a, Value());
            else
                push(a, getProperty(clip, static_cast<std::size_t>(index)));
            break;
        }
        case 0x23: { // SetProperty
            Value v = pop(a);
            double index = toNumber(pop(a));
            Value t = pop(a);
            Clip* clip = nullptr;
            if (Object* o = t.asObject(); o && o->kind() == ObjectKind::Clip)
                clip = o->clip;
            else {
                clip = propertyTarget(a, toString(t));
            }
            if (index >= 0 && index < static_cast<double>(clipPropertyCount))
                setProperty(clip, static_cast<std::size_t>(index), v);
            break;
        }
        case 0x24: { // CloneSprite: depth, new name, source
            Value depth = pop(a);
            std::string name = toString(pop(a));
            Value source = pop(a);
            Object* o = source.asObject();
            Clip* clip = o && o->kind() == ObjectKind::Clip ? o->clip : resolveTarget(toString(source), a.target);
            double d = toNumber(depth);
            if (clip && std::isfinite(d) && d >= -16384 && d <= 2130690045.0)
                m_host.duplicateClip(clip, name, static_cast<std::int32_t>(d));
            break;
        }
        case 0x25: { // RemoveSprite
            Value target = pop(a);
            Object* o = target.asObject();
            Clip* clip = o && o->kind() == ObjectKind::Clip ? o->clip : resolveTarget(toString(target), a.target);
            if (clip)
                m_host.removeClip(clip);
            break;
        }
        case 0x27: { // StartDrag
            // target, lockcenter, constrain; with constrain y2, x2, y1, x1.
            Value target = pop(a);
            bool lock = toBoolean(pop(a));
            std::optional<DragBounds> bounds;
            if (toBoolean(pop(a))) {
                double bottom = toNumber(pop(a));
                double right = toNumber(pop(a));
                double top = toNumber(pop(a));
                double left = toNumber(pop(a));
                bounds = DragBounds { left, top, right, bottom };
            }
            Object* o = target.asObject();
            Clip* clip = o && o->kind() == ObjectKind::Clip ? o->clip : resolveTarget(toString(target), a.target);
            if (InputHost* input = m_host.input(); input && clip)
                input->startDrag(clip, lock, bounds);
            break;
        }
        case 0x28: // EndDrag
            if (InputHost* input = m_host.input())
                input->stopDrag();
            break;
        case 0x26: { // Trace
            // trace names undefined in every version, where conversion to a
            // string gives "" before version 7.
            Value v = pop(a);
            m_host.trace(v.isUndefined() ? "undefined" : toString(v));
            break;
        }
        case 0x34: { // GetTime
            static const auto start = std::chrono::steady_clock::now();
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            push(a, static_cast<double>(ms.count()));
            break;
        }
        case 0x30: { // RandomNumber
            double max = toNumber(pop(a));
            if (!(max >= 1) || std::isnan(max))
                push(a, 0.0);
            else
                push(a, static_cast<double>(randomEngine()() % static_cast<std::uint32_t>(std::min(max, 4294967295.0))));
            break;
        }

        // ---- SWF 5
        case 0x88: { // ConstantPool
            auto pool = std::make_shared<std::vector<std::string>>();
            std::uint16_t count = f.u16();
            for (std::uint16_t i = 0; i < count && f.more(); ++i)
                pool->push_back(f.string());
            a.constants = std::move(pool);
            break;
        }
        case 0x9B: // DefineFunction
        case 0x8E: { // DefineFunction2
            auto fn = std::make_unique<ScriptFunction>();
            fn->name = f.string();
            std::uint16_t count = f.u16();
            if (op == 0x8E) {
                fn->isFunction2 = true;
                fn->registerCount = f.u8();
                std::uint8_t hi = f.u8();
                std::uint8_t lo = f.u8();
                // The first byte holds the eight low flags, most
                // significant first: PreloadParent .. PreloadThis.
                std::uint16_t flags = 0;
                if (hi & 0x01) flags |= 0x0001; // PreloadThis
                if (hi & 0x02) flags |= 0x0002; // SuppressThis
                if (hi & 0x04) flags |= 0x0004; // PreloadArguments
                if (hi & 0x08) flags |= 0x0008; // SuppressArguments
                if (hi & 0x10) flags |= 0x0010; // PreloadSuper
                if (hi & 0x20) flags |= 0x0020; // SuppressSuper
                if (hi & 0x40) flags |= 0x0040; // PreloadRoot
                if (hi & 0x80) flags |= 0x0080; // PreloadParent
                if (lo & 0x01) flags |= 0x0100; // PreloadGlobal
                fn->flags = flags;
            }
            for (std::uint16_t i = 0; i < count && f.more(); ++i) {
                std::uint8_t reg = op == 0x8E ? f.u8() : 0;
                fn->params.emplace_back(reg, f.string());
            }
            std::uint16_t size = f.u16();
            fn->code = a.keepCode;
            fn->begin = next;
            fn->end = std::min(code.size(), next + size);
            fn->scope = a.scope;
            fn->constants = a.constants;
            fn->target = a.target;
            fn->swfVersion = m_version;
            next = fn->end;
            Object* prototype = newObject();
            Object* function = newFunction(nullptr, prototype);
            std::string name = fn->name;
            function->script = std::move(fn);
            if (name.empty())
                push(a, function);
            else if (a.locals)
                a.locals->put(name, function);
            else
                setVariable(a, name, function);
            break;
        }
        case 0x3C: { // DefineLocal
            Value v = pop(a);
            std::string name = toString(pop(a));
            if (a.locals)
                a.locals->put(name, std::move(v));
            else
                setVariable(a, name, std::move(v));
            break;
        }
        case 0x41: { // DefineLocal2
            std::string name = toString(pop(a));
            if (a.locals) {
                if (!a.locals->find(name))
                    a.locals->put(name, Value());
            } else if (Object* t = clipObject(a.target); t && !t->find(name)) {
                t->put(name, Value());
            }
            break;
        }
        case 0x3A: { // Delete
            std::string name = toString(pop(a));
            Object* o = pop(a).asObject();
            push(a, o ? o->remove(name) : false);
            break;
        }
        case 0x3B: { // Delete2
            std::string name = toString(pop(a));
            bool removed = false;
            // A path ("o.a", "o:b", "o.c:e") deletes the last part from the
            // object the rest names.
            if (std::size_t cut = name.find_last_of(".:"); cut != std::string::npos && cut > 0 && cut + 1 < name.size()) {
                std::string base = name.substr(0, cut);
                std::replace(base.begin(), base.end(), ':', '.');
                Object* o = getVariable(a, base).asObject();
                push(a, o ? o->remove(name.substr(cut + 1)) : false);
                break;
            }
            for (auto it = a.scope.rbegin(); it != a.scope.rend(); ++it)
                if ((*it)->find(name)) {
                    removed = (*it)->remove(name);
                    break;
                }
            push(a, removed);
            break;
        }
        case 0x46: // Enumerate
        case 0x55: { // Enumerate2
            Value v = pop(a);
            Object* o = op == 0x46 ? getVariable(a, toString(v)).asObject() : v.asObject();
            // The end marker of the names is undefined.
            push(a, Value());
            if (!o)
                break;
            // The loop pops names in the player's order: own properties
            // first, newest first, then each prototype's; a name met once
            // (even hidden) shadows the same name further up. Properties
            // kept from this version by ASSetPropFlags are listed all the
            // same (reading them gives undefined).
            std::vector<std::string> order;
            std::unordered_set<std::string> seen;
            auto firstTime = [&](const std::string& name) {
                std::string key = name;
                if (m_version < 7)
                    for (auto& c : key)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return seen.insert(std::move(key)).second;
            };
            int links = 0;
            for (Object* h = o; h && links < maxPrototypeDepth; h = h->proto(), ++links) {
                const auto& props = h->properties();
                for (auto it = props.rbegin(); it != props.rend(); ++it) {
                    if (!firstTime(it->name))
                        continue;
                    if (!(it->flags & DontEnum))
                        order.push_back(it->name);
                }
                if (h->protoVisible() && firstTime("__proto__") && !(h->protoFlags & DontEnum))
                    order.push_back("__proto__");
                if (h->kind() == ObjectKind::Array)
                    for (std::size_t i = h->elements.size(); i-- > 0;) {
                        std::string name = numberToString(static_cast<double>(i));
                        if (firstTime(name))
                            order.push_back(std::move(name));
                    }
                charge(props.size() / 16);
            }
            for (auto it = order.rbegin(); it != order.rend(); ++it)
                push(a, *it);
            break;
        }
        case 0x49: { // Equals2
            Value b = pop(a);
            Value x = pop(a);
            push(a, looseEquals(x, b));
            break;
        }
        case 0x66: { // StrictEquals
            Value b = pop(a);
            Value x = pop(a);
            push(a, strictEquals(x, b));
            break;
        }
        case 0x48: // Less2
        case 0x67: { // Greater
            // A clip compares as no number (its path is no help here).
            auto comparable = [this](Value v) {
                Object* o = v.asObject();
                return o && o->kind() == ObjectKind::Clip ? Value(NAN) : toPrimitive(v);
            };
            Value b = comparable(pop(a));
            Value x = comparable(pop(a));
            if (op == 0x67)
                std::swap(x, b);
            if (x.isString() && b.isString()) {
                push(a, x.asString() < b.asString());
                break;
            }
            double nx = toNumber(x);
            double nb = toNumber(b);
            if (std::isnan(nx) || std::isnan(nb))
                push(a, Value());
            else
                push(a, nx < nb);
            break;
        }
        case 0x47: { // Add2
            Value b = pop(a);
            Value x = pop(a);
            push(a, addValuesRightFirst(*this, x, b));
            break;
        }
        case 0x3F: { // Modulo
            double b = toNumber(pop(a));
            double x = toNumber(pop(a));
            push(a, std::fmod(x, b));
            break;
        }
        case 0x60:
        case 0x61:
        case 0x62:
        case 0x63:
        case 0x64:
        case 0x65: {
            std::int32_t b = toInt32(toNumber(pop(a)));
            std::int32_t x = toInt32(toNumber(pop(a)));
            auto ux = static_cast<std::uint32_t>(x);
            auto shift = static_cast<std::uint32_t>(b) & 31;
            double r = 0;
            switch (op) {
            case 0x60: r = static_cast<double>(x & b); break;
            case 0x61: r = static_cast<double>(x | b); break;
            case 0x62: r = static_cast<double>(x ^ b); break;
            case 0x63: r = static_cast<double>(static_cast<std::int32_t>(ux << shift)); break;
            case 0x64: r = static_cast<double>(x >> shift); break;
            // Movies up to version 8 get the shifted bits back as a signed
            // 32-bit value: only a shift by 0 (or a multiple of 32) can
            // tell. Later ones get them unsigned.
            case 0x65:
                r = m_version <= 8 ? static_cast<double>(static_cast<std::int32_t>(ux >> shift)) : static_cast<double>(ux >> shift);
                break;
            }
            push(a, r);
            break;
        }
        case 0x50: // Increment
            push(a, toNumber(pop(a)) + 1);
            break;
        case 0x51: // Decrement
            push(a, toNumber(pop(a)) - 1);
            break;
        case 0x4A: // ToNumber
            push(a, toNumber(pop(a)));
            break;
        case 0x4B: // ToString
            push(a, toString(pop(a)));
            break;
        case 0x44: // TypeOf
            push(a, typeOf(pop(a)));
            break;
        case 0x4C: { // PushDuplicate
            Value v = pop(a);
            push(a, v);
            push(a, v);
            break;
        }
        case 0x4D: { // StackSwap
            Value b = pop(a);
            Value x = pop(a);
            push(a, b);
            push(a, x);
            break;
        }
        case 0x87: { // StoreRegister
            std::uint8_t r = f.u8();
            Value v = m_stack.size() > a.stackBase ? m_stack.back() : Value();
            if (r < a.registers.size())
                a.registers[r] = v;
            break;
        }
        case 0x3E: // Return
            a.returnValue = pop(a);
            a.returned = true;
            return returnedPc;
        case 0x4E: { // GetMember
            std::string name = toString(pop(a));
            Value o = pop(a);
            push(a, getMember(o, name));
            break;
        }
        case 0x4F: { // SetMember
            Value v = pop(a);
            std::string name = toString(pop(a));
            Value o = pop(a);
            setMember(o, name, std::move(v));
            break;
        }
        case 0x40: { // NewObject
            std::string name = toString(pop(a));
            double n = toNumber(pop(a));
            ValueList args;
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i)
                args.push_back(pop(a));
            push(a, construct(getVariable(a, name), std::move(args)));
            break;
        }
        case 0x53: { // NewMethod
            Value nameValue = pop(a);
            Value o = pop(a);
            double n = toNumber(pop(a));
            ValueList args;
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i)
                args.push_back(pop(a));
            Value function = nameValue.isUndefined() || (nameValue.isString() && nameValue.asString().empty())
                ? o
                : getMember(o, toString(nameValue));
            push(a, construct(function, std::move(args)));
            break;
        }
        case 0x43: { // InitObject
            double n = toNumber(pop(a));
            Object* o = newObject();
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i) {
                Value v = pop(a);
                std::string name = toString(pop(a));
                setMember(Value(o), name, std::move(v));
            }
            push(a, o);
            break;
        }
        case 0x42: { // InitArray
            double n = toNumber(pop(a));
            ValueList elements;
            // Values the stack does not have are undefined, as popping an
            // empty stack gives.
            for (double i = 0; i < n && i < static_cast<double>(m_limits.maxArrayLength); ++i) {
                charge(1);
                elements.push_back(m_stack.size() > a.stackBase ? pop(a) : Value());
            }
            push(a, newArray(std::move(elements)));
            break;
        }
        case 0x3D: { // CallFunction
            std::string name = toString(pop(a));
            double n = toNumber(pop(a));
            ValueList args;
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i)
                args.push_back(pop(a));
            // A function found among a call's own variables runs on that
            // activation object, one found on an object of a with block on
            // that object (with (clip) { beginFill(...) } draws into that
            // clip), any other on the timeline.
            Object* holder = nullptr;
            Value function = getVariable(a, name, &holder);
            Object* self = holder && holder->activation ? holder : withHolder(a, name);
            if (!self)
                self = clipObject(a.target);
            push(a, call(function, self, std::move(args)));
            break;
        }
        case 0x52: { // CallMethod
            Value nameValue = pop(a);
            Value o = pop(a);
            double n = toNumber(pop(a));
            ValueList args;
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i)
                args.push_back(pop(a));
            if (nameValue.isUndefined() || (nameValue.isString() && nameValue.asString().empty())) {
                push(a, call(o, nullptr, std::move(args)));
                break;
            }
            std::string name = toString(nameValue);
            Object* self = o.asObject() ? o.asObject() : toObject(o);
            // A method of super runs on the same this; the search starts
            // one prototype above the calling method's home.
            Object* searchFrom = self;
            Value function;
            if (self && self->kind() == ObjectKind::Super) {
                searchFrom = self->proto();
                self = !self->internals.empty() ? self->internals[0].asObject() : nullptr;
                function = searchFrom ? getMember(Value(searchFrom), name) : Value();
            } else {
                function = getMember(o, name);
            }
            Object* home = nullptr;
            int links = 0;
            for (Object* h = searchFrom; h && !home && links < maxPrototypeDepth; h = h->proto(), ++links)
                if (h->find(name))
                    home = h;
            push(a, callMethodFrom(function, self, home, std::move(args)));
            break;
        }
        case 0x45: { // TargetPath
            Value v = pop(a);
            Object* o = v.asObject();
            if (o && o->kind() == ObjectKind::Clip && o->clip)
                push(a, targetPath(o->clip));
            else
                push(a, Value());
            break;
        }
        case 0x94: { // With
            std::uint16_t size = f.u16();
            Object* o = toObject(pop(a));
            std::size_t blockEnd = std::min(code.size(), next + size);
            if (!o) {
                next = blockEnd;
                break;
            }
            if (a.scope.size() >= 64)
                abandon("with nesting too deep");
            a.scope.push_back(o);
            ++a.withObjects;
            std::size_t after = executeBlock(a, next, blockEnd);
            --a.withObjects;
            a.scope.pop_back();
            if (after == returnedPc)
                return returnedPc;
            next = after;
            break;
        }

        // ---- SWF 6 and 7
        case 0x54: { // InstanceOf
            Value constructor = pop(a);
            Value v = pop(a);
            Object* o = v.asObject();
            Object* proto = getMember(constructor, "prototype").asObject();
            bool r = false;
            Object* h = o ? o->proto() : nullptr;
            for (int depth = 0; h && proto && depth < maxPrototypeDepth; ++depth, h = h->proto())
                if (h == proto) {
                    r = true;
                    break;
                }
            push(a, r);
            break;
        }
        case 0x69: { // Extends
            Value superclass = pop(a);
            Value subclass = pop(a);
            Object* sub = subclass.asObject();
            if (!sub)
                break;
            Object* proto = newObject();
            proto->setProto(getMember(superclass, "prototype").asObject());
            proto->define("__constructor__", superclass, DontEnum);
            sub->define("prototype", proto, 0);
            break;
        }
        case 0x2B: { // CastOp
            Value o = pop(a);
            Value constructor = pop(a);
            Object* proto = getMember(constructor, "prototype").asObject();
            bool r = false;
            Object* h = o.asObject() ? o.asObject()->proto() : nullptr;
            for (int depth = 0; h && proto && depth < maxPrototypeDepth; ++depth, h = h->proto())
                if (h == proto) {
                    r = true;
                    break;
                }
            push(a, r ? o : Value::null());
            break;
        }
        case 0x2C: { // ImplementsOp
            pop(a);
            double n = toNumber(pop(a));
            for (double i = 0; i < n && m_stack.size() > a.stackBase; ++i)
                pop(a);
            break;
        }
        case 0x2A: // Throw
            throwValue(pop(a));
        case 0x8F: { // Try
            std::uint8_t flags = f.u8();
            std::size_t trySize = f.u16();
            std::size_t catchSize = f.u16();
            std::size_t finallySize = f.u16();
            std::string catchName;
            std::uint8_t catchRegister = 0;
            if (flags & 4)
                catchRegister = f.u8();
            else
                catchName = f.string();
            std::size_t tryEnd = std::min(code.size(), next + trySize);
            std::size_t catchEnd = std::min(code.size(), tryEnd + catchSize);
            std::size_t finallyEnd = std::min(code.size(), catchEnd + finallySize);
            std::size_t stackHeight = m_stack.size();
            std::size_t scopeHeight = a.scope.size();
            std::size_t after = finallyEnd;
            // An exception that leaves the try (or its catch) waits for the
            // finally block, which may cancel it by returning.
            std::optional<Thrown> pending;
            bool caught = false;
            try {
                after = executeBlock(a, next, tryEnd);
            } catch (const Thrown& thrown) {
                if (!(flags & 1)) {
                    pending = thrown;
                } else {
                    m_stack.resize(std::max(a.stackBase, std::min(stackHeight, m_stack.size())));
                    a.scope.resize(scopeHeight);
                    if (flags & 4) {
                        if (catchRegister < a.registers.size())
                            a.registers[catchRegister] = thrown.value;
                    } else if (a.locals) {
                        a.locals->put(catchName, thrown.value);
                    } else {
                        setVariable(a, catchName, thrown.value);
                    }
                    caught = true;
                    try {
                        after = executeBlock(a, tryEnd, catchEnd);
                    } catch (const Thrown& again) {
                        pending = again;
                    }
                }
            }
            if (pending) {
                m_stack.resize(std::max(a.stackBase, std::min(stackHeight, m_stack.size())));
                a.scope.resize(scopeHeight);
            }
            // A catch block that jumps out of the whole statement leaves
            // without its finally block.
            bool jumpedOut = caught && !pending && after != returnedPc && (after < tryEnd || after > finallyEnd);
            if (finallySize && !jumpedOut) {
                bool wasReturned = after == returnedPc;
                Value kept = a.returnValue;
                std::size_t f2 = executeBlock(a, catchEnd, finallyEnd);
                if (f2 == returnedPc)
                    return returnedPc;
                if (pending)
                    throw Thrown { pending->value };
                if (wasReturned) {
                    a.returnValue = kept;
                    return returnedPc;
                }
            }
            if (pending)
                throw Thrown { pending->value };
            if (after == returnedPc)
                return returnedPc;
            next = after >= tryEnd && after <= finallyEnd ? finallyEnd : after;
            break;
        }
        default:
            // Unknown actions are skipped by their length.
            break;
        }
        pc = next;
    }
    return pc;
}

}
