// AMF0 as shared object files keep it. Every read is checked against the
// bytes that remain and nesting is bounded, so a damaged file costs at most
// its own size and reads as damaged.

#include "SolFile.h"
#include "XmlTree.h"

#include <bit>
#include <cstring>
#include <unordered_map>

namespace velmora::swf::script {

namespace {

// Turns a shared object's data into the bytes of its file and back. writeSol runs a Writer over
// the properties of `data` and then puts the length in front; readSol checks that header and lets
// a Reader rebuild the values. In both classes value() picks a branch by type and reaches nested
// properties through members(), which calls value() again one level deeper. A Writer carries the
// bytes and the objects already met, a Reader its position, an error flag and the objects made so
// far, so an instance serves one pass only.
constexpr int kMaxNesting = 64;

enum Amf : std::uint8_t {
    Number = 0x00,
    Boolean = 0x01,
    String = 0x02,
    ObjectStart = 0x03,
    Null = 0x05,
    Undefined = 0x06,
    Reference = 0x07,
    EcmaArray = 0x08,
    ObjectEnd = 0x09,
    StrictArray = 0x0A,
    Date = 0x0B,
    LongString = 0x0C,
    Xml = 0x0F,
    TypedObject = 0x10,
};

class Writer {
public:
    explicit Writer(Interpreter& in)
        : m_in(in)
    {
    }

    std::vector<std::uint8_t> bytes;

    void u8(std::uint8_t v) { bytes.push_back(v); }
    // High byte first, whatever the machine's own order: 0x1234 goes out as 0x12, 0x34. u32 builds
    // on this, so it keeps the same order.
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v >> 16));
        u16(static_cast<std::uint16_t>(v));
    }
    void number(double d)
    {
        // The bits of the double are sent from the top byte down, so 1.0 becomes 3F F0 and six
        // zero bytes.
        auto bits = std::bit_cast<std::uint64_t>(d);
        for (int i = 7; i >= 0; --i)
            u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    void shortString(const std::string& s)
    {
        // The length field has two bytes, so a longer string is cut to 65535 bytes to keep the
        // length and the text in step.
        std::size_t n = std::min<std::size_t>(s.size(), 0xFFFF);
        u16(static_cast<std::uint16_t>(n));
        bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void longString(const std::string& s)
    {
        u32(static_cast<std::uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }

    // False when the value nests too deep.
    bool value(const Value& v, int depth)
    {
        m_in.charge(1);
        switch (v.type()) {
        case ValueType::Undefined:
            u8(Undefined);
            return true;
        case ValueType::Null:
            u8(Null);
            return true;
        case ValueType::Boolean:
            u8(Boolean);
            u8(v.asBoolean() ? 1 : 0);
            return true;
        case ValueType::Number:
            u8(Number);
            number(v.asNumber());
            return true;
        case ValueType::String:
            // 65535 bytes is the most a two-byte length can state; from 65536 on the string takes
            // the marker with a four-byte length.
            if (v.asString().size() > 0xFFFF) {
                u8(LongString);
                longString(v.asString());
            } else {
                u8(String);
                shortString(v.asString());
            }
            return true;
        case ValueType::Object:
            return object(v.asObject(), depth);
        }
        return true;
    }

    // Properties until the end marker.
    bool members(Object* o, int depth)
    {
        for (const auto& p : o->properties()) {
            if (p.flags & DontEnum)
                continue;
            // A getter is not run while saving; its property is written as undefined.
            Value v = p.getter ? Value() : p.value;
            // Functions and clips are left out before the name is written, since a name must be
            // followed by a value.
            if (Object* vo = v.asObject(); vo && (vo->isFunction() || vo->kind() == ObjectKind::Clip))
                continue;
            shortString(p.name);
            if (!value(v, depth + 1))
                return false;
        }
        // An empty name followed by ObjectEnd closes the list; Reader::members looks for exactly
        // this pair.
        u16(0);
        u8(ObjectEnd);
        return true;
    }

private:
    bool object(Object* o, int depth)
    {
        // Values directly in `data` have depth 0, so an object at depth 64 is still written and
        // one at 65 makes the whole write fail.
        if (depth > kMaxNesting)
            return false;
        // An object met before is written as its number, which also ends cycles. The number must
        // fit two bytes, so an object numbered above 65535 is written out in full again.
        if (auto it = m_seen.find(o); it != m_seen.end() && it->second <= 0xFFFF) {
            u8(Reference);
            u16(static_cast<std::uint16_t>(it->second));
            return true;
        }
        // members() skips these, but an array element gets here with its index already written, so
        // it needs some value.
        if (o->isFunction() || o->kind() == ObjectKind::Clip) {
            u8(Undefined);
            return true;
        }
        // Registered before its contents are written, so that an object holding itself finds its
        // own entry. Numbers start at 0, as the size is taken before the insertion.
        m_seen.emplace(o, m_seen.size());
        if (o->kind() == ObjectKind::Date) {
            u8(Date);
            number(o->primitive.asNumber());
            u16(0);
            return true;
        }
        if (isXmlNode(o)) {
            u8(Xml);
            longString(xmlToString(m_in, o));
            return true;
        }
        if (o->kind() == ObjectKind::Array) {
            u8(EcmaArray);
            u32(static_cast<std::uint32_t>(o->elements.size()));
            for (std::size_t i = 0; i < o->elements.size(); ++i) {
                // Undefined elements are skipped, yet the count above includes them: [5,
                // undefined, 7] states 3 and writes only "0" and "2".
                if (o->elements[i].isUndefined())
                    continue;
                shortString(std::to_string(i));
                if (!value(o->elements[i], depth + 1))
                    return false;
            }
            // Adds the array's named properties after its elements, and the end marker that closes
            // both.
            return members(o, depth);
        }
        // A wrapper object is saved as the plain value inside it, so it comes back as a primitive.
        if (o->kind() == ObjectKind::Number || o->kind() == ObjectKind::Boolean || o->kind() == ObjectKind::String)
            return value(o->primitive, depth);
        u8(ObjectStart);
        return members(o, depth);
    }

    Interpreter& m_in;
    std::unordered_map<Object*, std::size_t> m_seen;
};

class Reader {
public:
    Reader(Interpreter& in, const std::vector<std::uint8_t>& b)
        : m_in(in)
        , m_b(b)
    {
    }

    // Once false it stays false. Reads past the end give zeros or empty text, so a caller may do
    // several reads and check once afterwards.
    bool ok { true };
    std::size_t pos { 0 };

    bool more() const { return ok && pos < m_b.size(); }
    std::uint8_t u8()
    {
        if (pos >= m_b.size()) {
            ok = false;
            return 0;
        }
        return m_b[pos++];
    }
    std::uint16_t u16()
    {
        // The high byte is read in its own statement because C++ does not fix the order in which
        // the two sides of | are evaluated; u32 does the same.
        std::uint16_t hi = u8();
        return static_cast<std::uint16_t>(hi << 8 | u8());
    }
    std::uint32_t u32()
    {
        std::uint32_t hi = u16();
        return hi << 16 | u16();
    }
    double number()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | u8();
        return std::bit_cast<double>(bits);
    }
    std::string text(std::size_t n)
    {
        // `pos` never passes the size, so the subtraction cannot wrap; comparing `pos + n` with
        // the size could overflow where size_t is narrow.
        if (n > m_b.size() - pos) {
            ok = false;
            pos = m_b.size();
            return {};
        }
        std::string s(m_b.begin() + static_cast<std::ptrdiff_t>(pos), m_b.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return s;
    }

    Value value(int depth)
    {
        if (depth > kMaxNesting) {
            ok = false;
            return Value();
        }
        m_in.charge(1);
        switch (u8()) {
        case Number:
            return number();
        case Boolean:
            return u8() != 0;
        case String:
            return text(u16());
        case LongString:
            return text(u32());
        case Null:
            return Value::null();
        case Undefined:
            return Value();
        case Reference: {
            std::uint16_t index = u16();
            // An index may only name an object already begun; with 3 objects so far, 0 to 2 are
            // valid and 3 marks the file as damaged.
            if (index >= m_objects.size()) {
                ok = false;
                return Value();
            }
            return m_objects[index];
        }
        case ObjectStart: {
            Object* o = m_in.newObject();
            // Added before its members are read, so that a Reference inside the object can point
            // back to it.
            m_objects.push_back(o);
            members(o, depth);
            return o;
        }
        case TypedObject: {
            // The class name is read only to step past it; the result is a plain object.
            text(u16());
            Object* o = m_in.newObject();
            m_objects.push_back(o);
            members(o, depth);
            return o;
        }
        case EcmaArray: {
            // The stated count is dropped, since the elements follow as named members up to the
            // end marker.
            u32();
            Object* a = m_in.newArray();
            m_objects.push_back(a);
            members(a, depth);
            return a;
        }
        case StrictArray: {
            std::uint32_t n = u32();
            Object* a = m_in.newArray();
            m_objects.push_back(a);
            // The count comes from the file, so nothing is reserved for it; the loop also stops
            // when the bytes run out or a read fails.
            for (std::uint32_t i = 0; i < n && more(); ++i)
                a->elements.push_back(value(depth + 1));
            return a;
        }
        case Date: {
            double ms = number();
            // Two bytes follow the time in the file and are passed over unused.
            u16();
            Value ctor = m_in.getMember(Value(m_in.global()), "Date");
            Value d = m_in.construct(ctor, { ms });
            return d;
        }
        case Xml: {
            std::string s = text(u32());
            Value ctor = m_in.getMember(Value(m_in.global()), "XML");
            return m_in.construct(ctor, { Value(s) });
        }
        default:
            ok = false;
            return Value();
        }
    }

    void members(Object* o, int depth)
    {
        while (more()) {
            std::string name = text(u16());
            if (name.empty()) {
                if (u8() != ObjectEnd)
                    ok = false;
                return;
            }
            Value v = value(depth + 1);
            if (!ok)
                return;
            m_in.setMember(Value(o), name, v);
        }
        // The bytes ran out before an end marker, so the object is incomplete and the read fails.
        ok = false;
    }

private:
    Interpreter& m_in;
    const std::vector<std::uint8_t>& m_b;
    std::vector<Object*> m_objects;
};

}

std::optional<std::vector<std::uint8_t>> writeSol(Interpreter& in, const std::string& name, Object* data)
{
    Writer body(in);
    for (char c : std::string("TCSO"))
        body.u8(static_cast<std::uint8_t>(c));
    for (std::uint8_t b : { 0x00, 0x04, 0x00, 0x00, 0x00, 0x00 })
        body.u8(b);
    body.shortString(name);
    // readSol takes these four bytes as the version and accepts only 0.
    body.u32(0);
    if (data) {
        for (const auto& p : data->properties()) {
            if (p.flags & DontEnum)
                continue;
            Value v = p.getter ? Value() : p.value;
            if (Object* vo = v.asObject(); vo && (vo->isFunction() || vo->kind() == ObjectKind::Clip))
                continue;
            body.shortString(p.name);
            if (!body.value(v, 0))
                return std::nullopt;
            // Each top-level property ends with one extra byte, unlike nested ones. No end marker
            // follows the last; the reader stops where the bytes end.
            body.u8(0);
        }
    }
    // The length stands before the body but is known only once the body is complete, hence a
    // second Writer.
    Writer file(in);
    file.u16(0x00BF);
    file.u32(static_cast<std::uint32_t>(body.bytes.size()));
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    // `bytes` is a member, not a local variable, so without std::move it would be copied.
    return std::move(file.bytes);
}

bool readSol(Interpreter& in, const std::vector<std::uint8_t>& bytes, Object* data)
{
    Reader r(in, bytes);
    if (r.u16() != 0x00BF)
        return false;
    std::uint32_t length = r.u32();
    // The two-byte mark and four-byte length do not count themselves: a 50-byte file must state
    // 44. Testing `ok` first keeps the subtraction from wrapping on a file under 6 bytes.
    if (!r.ok || length != bytes.size() - 6)
        return false;
    if (r.text(4) != "TCSO")
        return false;
    r.text(6);
    r.text(r.u16());
    std::uint32_t version = r.u32();
    if (!r.ok || version != 0)
        return false;
    // Values are gathered here and set on `data` only after the whole file has read well, so a
    // file damaged halfway leaves none of its properties there.
    std::vector<std::pair<std::string, Value>> read;
    while (r.more()) {
        std::string name = r.text(r.u16());
        Value v = r.value(0);
        r.u8();
        if (!r.ok)
            return false;
        read.emplace_back(std::move(name), std::move(v));
    }
    if (!r.ok)
        return false;
    for (auto& [name, v] : read)
        in.setMember(Value(data), name, std::move(v));
    return true;
}

}
