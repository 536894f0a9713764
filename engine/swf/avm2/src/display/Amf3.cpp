/*
 * Turns script values into AMF3 bytes and back. Writing recurses through writeValue, which carries
 * the set of objects still being written so that cycles end. Reading moves one cursor through the
 * buffer: value() dispatches on a marker byte and calls itself, directly or through namedMembers,
 * for nested content. The reader fills tables of strings, objects and traits in stream order,
 * because later references are indexes into them; the writer emits everything inline and uses no
 * references. Both directions share one nesting limit, and a failed read gives nullopt all the way
 * up.
 */
#include "Amf3.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace velmora::swf::avm2::amf3 {

namespace {

enum Marker : std::uint8_t {
    Undefined = 0x00,
    Null = 0x01,
    False = 0x02,
    True = 0x03,
    Integer = 0x04,
    Double = 0x05,
    String = 0x06,
    Date = 0x08,
    Array = 0x09,
    ObjectMarker = 0x0A,
};

// Bounds the recursion in both directions. The outermost value is at depth 0 and depth 64 is still
// accepted.
constexpr unsigned kMaxNesting = 64;

// Variable-length integer, high bits first, where a set top bit means another byte follows. For
// example, 200 becomes 0x81 0x48: 200 >> 7 is 1, and the low seven bits are 72.
void u29(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    // Cuts a negative integer to its 29-bit two's complement form, so -1 becomes 0x1FFFFFFF and
    // takes four bytes.
    v &= 0x1FFFFFFF;
    if (v < 0x80) {
        out.push_back(std::uint8_t(v));
    } else if (v < 0x4000) {
        out.push_back(std::uint8_t(0x80 | (v >> 7)));
        out.push_back(std::uint8_t(v & 0x7F));
    } else if (v < 0x200000) {
        out.push_back(std::uint8_t(0x80 | (v >> 14)));
        out.push_back(std::uint8_t(0x80 | ((v >> 7) & 0x7F)));
        out.push_back(std::uint8_t(v & 0x7F));
    } else {
        // The fourth byte carries eight bits with no continuation flag, 7 + 7 + 7 + 8 = 29, hence
        // shifts of 22, 15 and 8.
        out.push_back(std::uint8_t(0x80 | (v >> 22)));
        out.push_back(std::uint8_t(0x80 | ((v >> 15) & 0x7F)));
        out.push_back(std::uint8_t(0x80 | ((v >> 8) & 0x7F)));
        out.push_back(std::uint8_t(v & 0xFF));
    }
}

void writeDouble(std::vector<std::uint8_t>& out, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 7; i >= 0; --i)
        out.push_back(std::uint8_t(bits >> (i * 8)));
}

// `open` holds only the objects on the current path, not all those seen. An object reached twice
// through siblings is therefore written out twice in full and reads back as two objects.
bool writeValue(Vm& vm, std::vector<std::uint8_t>& out, const Value& v, unsigned nesting, std::unordered_set<Object*>& open)
{
    if (nesting > kMaxNesting)
        return false;
    switch (v.tag) {
    case Tag::Undefined:
        out.push_back(Undefined);
        return true;
    case Tag::Null:
        out.push_back(Null);
        return true;
    case Tag::Bool:
        out.push_back(v.b ? True : False);
        return true;
    case Tag::Int:
        // The signed 29-bit range, -268435456 to 268435455. Integers outside it go out as doubles,
        // which hold any 32-bit integer exactly.
        if (v.i >= -(1 << 28) && v.i < (1 << 28)) {
            out.push_back(Integer);
            u29(out, std::uint32_t(v.i));
            return true;
        }
        out.push_back(Double);
        writeDouble(out, v.i);
        return true;
    case Tag::Number:
        out.push_back(Double);
        writeDouble(out, v.d);
        return true;
    case Tag::String:
        out.push_back(String);
        writeString(out, v.s->utf8);
        return true;
    case Tag::Object:
        break;
    }
    Object* o = v.o;
    // A cycle is written as null.
    if (open.count(o) || o->kind == ObjectKind::Function || o->kind == ObjectKind::Class) {
        out.push_back(Null);
        return true;
    }
    if (o->kind == ObjectKind::Boxed) {
        return writeValue(vm, out, static_cast<BoxedObject*>(o)->value, nesting + 1, open);
    }
    open.insert(o);
    bool ok = true;
    if (o->kind == ObjectKind::Array && !static_cast<ArrayObject*>(o)->isVector) {
        auto* a = static_cast<ArrayObject*>(o);
        out.push_back(Array);
        // The low bit marks inline content and the count sits above it, so three items give the
        // header 7.
        u29(out, std::uint32_t(a->items.size() << 1) | 1);
        writeString(out, "");
        for (const Value& item : a->items)
            ok = ok && writeValue(vm, out, item, nesting + 1, open);
    } else {
        // The header 0x0B is binary 1011: inline object, inline traits, not externalizable,
        // dynamic, and a sealed count of 0 above those four bits.
        out.push_back(ObjectMarker);
        // Inline traits of an anonymous dynamic object with no sealed members.
        u29(out, 0x0B);
        writeString(out, "");
        if (o->dyn)
            for (const auto& e : o->dyn->entries) {
                // An empty name has to be skipped because a reader takes the empty string as the
                // end of the members.
                if (e.deleted || !e.enumerable || e.name->utf8.empty())
                    continue;
                writeString(out, e.name->utf8);
                ok = ok && writeValue(vm, out, e.value, nesting + 1, open);
            }
        writeString(out, "");
    }
    open.erase(o);
    return ok;
}

}

void writeString(std::vector<std::uint8_t>& out, const std::string& s)
{
    u29(out, std::uint32_t(s.size() << 1) | 1);
    out.insert(out.end(), s.begin(), s.end());
}

// When this returns false, `out` keeps the bytes appended before the limit was hit, so the caller
// must not use them as a complete value.
bool write(Vm& vm, std::vector<std::uint8_t>& out, const Value& v)
{
    std::unordered_set<Object*> open;
    return writeValue(vm, out, v, 0, open);
}

std::optional<std::uint8_t> Reader::byte()
{
    if (m_pos >= m_size)
        return std::nullopt;
    return m_data[m_pos++];
}

std::optional<std::uint32_t> Reader::u29()
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        auto b = byte();
        if (!b)
            return std::nullopt;
        // The fourth byte contributes all eight bits and ends the number whatever its top bit is.
        if (i == 3)
            return (v << 8) | *b;
        v = (v << 7) | (*b & 0x7F);
        if (!(*b & 0x80))
            return v;
    }
    return v;
}

std::optional<std::string> Reader::string()
{
    auto header = u29();
    if (!header)
        return std::nullopt;
    // A clear low bit means the rest is an index into the strings read so far, not a length.
    if (!(*header & 1)) {
        std::uint32_t index = *header >> 1;
        if (index >= m_strings.size())
            return std::nullopt;
        return m_strings[index];
    }
    std::size_t length = *header >> 1;
    // Compared with what remains, not by adding to m_pos, so a huge length cannot overflow; m_pos
    // never passes m_size.
    if (length > m_size - m_pos)
        return std::nullopt;
    std::string s(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    // Empty strings take no table slot. Storing them would shift the index of each later string.
    if (!s.empty())
        m_strings.push_back(s);
    return s;
}

// An array's associative part and an object's dynamic members are the same
// run: name, value, name, value, ... closed by the empty string.
bool Reader::namedMembers(Value target, unsigned nesting)
{
    while (true) {
        auto name = string();
        if (!name)
            return false;
        if (name->empty())
            return true;
        auto v = value(nesting + 1);
        if (!v)
            return false;
        m_vm.setProperty(target, m_vm.publicName(*name), *v);
    }
}

std::optional<Value> Reader::value(unsigned nesting)
{
    if (nesting > kMaxNesting)
        return std::nullopt;
    auto marker = byte();
    if (!marker)
        return std::nullopt;
    switch (*marker) {
    case Undefined:
        return Value();
    case Null:
        return Value::null();
    case False:
        return Value::boolean(false);
    case True:
        return Value::boolean(true);
    case Integer: {
        auto v = u29();
        if (!v)
            return std::nullopt;
        // 29 bits, sign-extended.
        std::int32_t i = std::int32_t(*v << 3) >> 3;
        // For example, 0x1FFFFFFF shifts left to 0xFFFFFFF8 and back to -1.
        return Value::integer(i);
    }
    case Double:
    case Date: {
        // A date has a reference header ahead of its eight bytes, which a double lacks. It comes
        // out as a plain number, but still takes an object table slot so later indexes match.
        if (*marker == Date) {
            auto ref = u29();
            if (!ref)
                return std::nullopt;
            if (!(*ref & 1)) {
                if ((*ref >> 1) >= m_objects.size())
                    return std::nullopt;
                return m_objects[*ref >> 1];
            }
        }
        if (m_size - m_pos < 8)
            return std::nullopt;
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | m_data[m_pos++];
        double d;
        std::memcpy(&d, &bits, 8);
        Value v = Value::number(d);
        if (*marker == Date)
            m_objects.push_back(v);
        return v;
    }
    case String: {
        auto s = string();
        if (!s)
            return std::nullopt;
        return Value::string(m_vm.newString(*s));
    }
    case Array: {
        auto header = u29();
        if (!header)
            return std::nullopt;
        if (!(*header & 1)) {
            if ((*header >> 1) >= m_objects.size())
                return std::nullopt;
            return m_objects[*header >> 1];
        }
        std::size_t count = *header >> 1;
        // Each item needs at least its marker byte, so a count above the remaining bytes cannot be
        // met.
        if (count > m_size - m_pos)
            return std::nullopt;
        ArrayObject* a = m_vm.newArray();
        Value result = Value::object(a);
        // Entered before its contents are read, so that a nested reference back to this array
        // resolves and the slots follow the order in which objects begin.
        m_objects.push_back(result);
        if (!namedMembers(result, nesting))
            return std::nullopt;
        for (std::size_t i = 0; i < count; ++i) {
            auto v = value(nesting + 1);
            if (!v)
                return std::nullopt;
            a->items.push_back(*v);
        }
        return result;
    }
    case ObjectMarker: {
        auto header = u29();
        if (!header)
            return std::nullopt;
        if (!(*header & 1)) {
            if ((*header >> 1) >= m_objects.size())
                return std::nullopt;
            return m_objects[*header >> 1];
        }
        Traits traits;
        // Low bits 01 mean an inline object whose traits were seen before; a header of 5 picks
        // traits index 1.
        if ((*header & 3) == 1) {
            if ((*header >> 2) >= m_traits.size())
                return std::nullopt;
            traits = m_traits[*header >> 2];
        } else {
            // Externalizable objects need their class's own reader.
            if (*header & 4)
                return std::nullopt;
            traits.dynamic = *header & 8;
            std::size_t sealed = *header >> 4;
            if (sealed > m_size - m_pos)
                return std::nullopt;
            // The class name is read and dropped, so the result is a plain object, but string()
            // still records it for later references.
            if (!string())
                return std::nullopt;
            for (std::size_t i = 0; i < sealed; ++i) {
                auto name = string();
                if (!name)
                    return std::nullopt;
                traits.sealed.push_back(*name);
            }
            // Stored before the member values are read, since a nested object may already refer to
            // these traits.
            m_traits.push_back(traits);
        }
        Object* o = m_vm.newObject();
        Value result = Value::object(o);
        m_objects.push_back(result);
        // Sealed values come without names, in the order the traits list them, and ahead of the
        // named dynamic members.
        for (const std::string& name : traits.sealed) {
            auto v = value(nesting + 1);
            if (!v)
                return std::nullopt;
            m_vm.setProperty(result, m_vm.publicName(name), *v);
        }
        if (traits.dynamic && !namedMembers(result, nesting))
            return std::nullopt;
        return result;
    }
    default:
        return std::nullopt;
    }
}

}
