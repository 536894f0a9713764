/*
 * Collects pool entries, methods and bodies in vectors and serialises them in one go in bytes().
 * Adding a pool entry or a method returns the index by which code refers to it: pool indexes start
 * at 1, as 0 is reserved in the format, and method indexes start at 0. Callers assemble the
 * instruction bytes themselves and hand them over in a BodySpec. Nothing is validated on the way,
 * so tests can build broken files too.
 */
#pragma once
// Writes small ABC files for tests: a constant pool of strings, public
// names and ints, methods with bodies, and one script.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace velmora::swf::avm2::test {

// One method body. The limits are written as given, so a test can set them too low on purpose.
// Tests fill this struct by position, so the order of the fields matters.
struct BodySpec {
    std::uint32_t method { 0 };
    std::uint32_t maxStack { 8 };
    std::uint32_t locals { 1 };
    std::uint32_t initScope { 0 };
    std::uint32_t maxScope { 4 };
    std::vector<std::uint8_t> code;
    // from, to and target are byte offsets into code; type is a multiname index, where 0 catches
    // everything.
    struct Exception {
        std::uint32_t from, to, target, type;
    };
    std::vector<Exception> exceptions;
    // Slots of the activation (public names, multiname indexes).
    std::vector<std::uint32_t> slotTraits;
};

class AbcBuilder {
public:
    // The same text gets the same index again; ints, doubles and names are appended each time,
    // even when equal.
    std::uint32_t string(const std::string& s)
    {
        for (std::size_t i = 0; i < m_strings.size(); ++i)
            if (m_strings[i] == s)
                return std::uint32_t(i + 1);
        m_strings.push_back(s);
        return std::uint32_t(m_strings.size());
    }
    std::uint32_t integer(std::int32_t v)
    {
        m_ints.push_back(v);
        return std::uint32_t(m_ints.size());
    }
    std::uint32_t number(double v)
    {
        m_doubles.push_back(v);
        return std::uint32_t(m_doubles.size());
    }
    // A QName in the public namespace.
    std::uint32_t name(const std::string& s)
    {
        std::uint32_t str = string(s);
        m_multinames.push_back(str);
        return std::uint32_t(m_multinames.size());
    }
    // A method of `params` untyped parameters; returns its index.
    std::uint32_t method(std::uint32_t params = 0, std::uint8_t flags = 0)
    {
        m_methods.push_back({ params, flags });
        return std::uint32_t(m_methods.size() - 1);
    }
    void body(BodySpec b) { m_bodies.push_back(std::move(b)); }
    // The script whose initialiser is `init` (defaults to method 0).
    void script(std::uint32_t init) { m_scriptInit = init; }

    std::vector<std::uint8_t> bytes() const;

    // Code helpers.
    static void u30(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes
        // 0xAC 0x02. The test stands at the end so that 0 still writes one byte.
        do {
            std::uint8_t b = v & 0x7F;
            v >>= 7;
            out.push_back(v ? (b | 0x80) : b);
        } while (v);
    }
    // Low byte first in two's complement, as branch offsets need it: -4 becomes FC FF FF.
    static void s24(std::vector<std::uint8_t>& out, std::int32_t v)
    {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
        out.push_back(std::uint8_t(v >> 16));
    }

private:
    struct MethodSpec {
        std::uint32_t params;
        std::uint8_t flags;
    };
    std::vector<std::string> m_strings;
    std::vector<std::int32_t> m_ints;
    std::vector<double> m_doubles;
    std::vector<std::uint32_t> m_multinames; // public QNames by string
    std::vector<MethodSpec> m_methods;
    std::vector<BodySpec> m_bodies;
    std::uint32_t m_scriptInit { 0 };
};

// The format has no table of sections: a reader finds each one by reading through those before it,
// so this order is fixed.
inline std::vector<std::uint8_t> AbcBuilder::bytes() const
{
    // Minor version 16 and major version 46, each as 16 bits with the low byte first.
    std::vector<std::uint8_t> out { 16, 0, 46, 0 };
    // Pools announce one entry more than they store, for the implied entry 0: one string gives 2,
    // an empty pool 0.
    auto count = [&](std::size_t n) { u30(out, n ? std::uint32_t(n + 1) : 0); };
    count(m_ints.size());
    for (std::int32_t v : m_ints)
        u30(out, std::uint32_t(v) & 0x0FFFFFFFu);
    count(0); // uints
    count(m_doubles.size());
    for (double d : m_doubles) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int i = 0; i < 8; ++i)
            out.push_back(std::uint8_t(bits >> (8 * i)));
    }
    count(m_strings.size());
    for (const std::string& s : m_strings) {
        u30(out, std::uint32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    // One namespace: the public package namespace (name "" is string 0).
    u30(out, 2);
    out.push_back(0x16);
    u30(out, 0);
    count(0); // namespace sets
    count(m_multinames.size());
    for (std::uint32_t str : m_multinames) {
        // Kind 0x07 is a QName: the index of its namespace, here the single one above, then that
        // of its string.
        out.push_back(0x07);
        u30(out, 1);
        u30(out, str);
    }
    // Methods are counted plainly, without the extra one of the pools.
    u30(out, std::uint32_t(m_methods.size()));
    for (const MethodSpec& m : m_methods) {
        u30(out, m.params);
        // Return type, parameter types and name are all 0: any type, and no name.
        u30(out, 0);
        for (std::uint32_t i = 0; i < m.params; ++i)
            u30(out, 0);
        u30(out, 0);
        out.push_back(m.flags);
    }
    u30(out, 0); // metadata
    u30(out, 0); // classes
    u30(out, 1); // scripts
    u30(out, m_scriptInit);
    u30(out, 0);
    u30(out, std::uint32_t(m_bodies.size()));
    for (const BodySpec& b : m_bodies) {
        u30(out, b.method);
        u30(out, b.maxStack);
        u30(out, b.locals);
        u30(out, b.initScope);
        u30(out, b.maxScope);
        u30(out, std::uint32_t(b.code.size()));
        out.insert(out.end(), b.code.begin(), b.code.end());
        u30(out, std::uint32_t(b.exceptions.size()));
        for (const auto& e : b.exceptions) {
            u30(out, e.from);
            u30(out, e.to);
            u30(out, e.target);
            u30(out, e.type);
            // No name for the catch variable.
            u30(out, 0);
        }
        u30(out, std::uint32_t(b.slotTraits.size()));
        for (std::size_t i = 0; i < b.slotTraits.size(); ++i) {
            u30(out, b.slotTraits[i]);
            out.push_back(0); // slot
            // Slot ids start at 1, as 0 would leave the choice to the runtime. The two zeros after
            // it stand for any type and no initial value.
            u30(out, std::uint32_t(i + 1));
            u30(out, 0);
            u30(out, 0);
        }
    }
    return out;
}

}
