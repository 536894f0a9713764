// The ABC file layout, in the order the file holds it:
//   u16 minor_version, u16 major_version, cpool_info,
//   u30 method_count, method_info[], u30 metadata_count, metadata_info[],
//   u30 class_count, instance_info[class_count], class_info[class_count],
//   u30 script_count, script_info[], u30 method_body_count, method_body_info[].
// Variable-length integers (u30, u32, s32) take one to five bytes, seven bits
// each, least significant first.

#include <velmora/swf/avm2/AbcParser.h>

#include <cstring>
#include <string>

namespace velmora::swf::avm2 {

namespace {

// A cursor over the input whose first error sticks: from then on reads give zero or an empty span
// and counts give 0. The parser can thus read on in straight lines and needs to ask failed() just
// before it loops further or uses a value as an index.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t budget)
        : m_bytes(bytes)
        , m_budget(budget)
    {
    }

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    std::size_t offset() const { return m_pos; }
    // Cannot wrap below zero, because the reads advance m_pos only after checking that the bytes
    // are there.
    std::size_t remaining() const { return m_bytes.size() - m_pos; }

    void fail(const std::string& what)
    {
        // Keeps the first cause, since later failures are mostly its consequences. The position is
        // where reading stands, so a bad one-byte index at byte 10 is reported at byte 11.
        if (m_error.empty())
            m_error = what + " at byte " + std::to_string(m_pos);
    }

    // Memory the parsed file takes; a file that would need more is refused.
    bool spend(std::size_t bytes)
    {
        // Compared before subtracting, as the unsigned budget would otherwise wrap to a huge one.
        if (bytes > m_budget) {
            fail("the file needs more memory than allowed");
            return false;
        }
        m_budget -= bytes;
        return true;
    }

    std::uint8_t u8()
    {
        if (failed() || m_pos >= m_bytes.size()) {
            fail("unexpected end of data");
            return 0;
        }
        return m_bytes[m_pos++];
    }
    std::uint16_t u16()
    {
        // The low byte is read in a statement of its own, because the operands of | have no fixed
        // order of evaluation.
        std::uint16_t lo = u8();
        return static_cast<std::uint16_t>(lo | (u8() << 8));
    }
    // Bytes AC 02 give 0x2C | 2 << 7 = 44 + 256 = 300.
    std::uint32_t u32var()
    {
        std::uint32_t result = 0;
        // The fifth byte is shifted by 28, so just its low four bits fit into the result, and its
        // continuation bit is ignored. At the end of the data u8 gives 0, which also ends the
        // loop.
        for (int i = 0; i < 5; ++i) {
            std::uint8_t b = u8();
            result |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                break;
        }
        return result;
    }
    std::uint32_t u30()
    {
        std::uint32_t v = u32var();
        // The value is returned even when out of range; the recorded error is what stops the
        // caller.
        if (v >= (1u << 30))
            fail("a u30 value is out of range");
        return v;
    }
    // Signed values are written as the 32-bit pattern, so a value is read
    // as unsigned and taken as two's complement (no extension from the
    // bits a shorter encoding carried).
    std::int32_t s32() { return static_cast<std::int32_t>(u32var()); }
    double d64()
    {
        if (failed() || remaining() < 8) {
            fail("unexpected end of data");
            return 0;
        }
        std::uint64_t bits = 0;
        // Builds the value from the lowest byte up, so the result does not depend on the byte
        // order of the machine.
        for (int i = 0; i < 8; ++i)
            bits |= std::uint64_t(m_bytes[m_pos + i]) << (8 * i);
        m_pos += 8;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        // Tests n against what is left instead of adding it to m_pos, which could overflow. The
        // span returned is a view of the input, so what must outlast the input has to be copied.
        if (failed() || remaining() < n) {
            fail("unexpected end of data");
            return {};
        }
        auto out = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return out;
    }
    // A count of entries that take at least `minSize` bytes each: larger
    // than what is left cannot be right.
    std::uint32_t count(const char* what, std::size_t minSize = 1)
    {
        std::uint32_t n = u30();
        if (!failed() && std::size_t(n) * minSize > remaining())
            fail(std::string("the ") + what + " count is larger than the data");
        // Zero after a failure keeps the callers' loops and reserves empty. As an example, 50
        // entries of at least 7 bytes need 350 bytes left.
        return failed() ? 0 : n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos { 0 };
    std::size_t m_budget;
    std::string m_error;
};

// Fills f section by section in file order, which the checks depend on: an index is compared with
// the size of a pool read earlier. An instance serves for one parse, as parse() moves f out.
class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const AbcLimits& limits)
        : r(bytes, limits.maxBytes)
    {
    }

    Result<AbcFile> parse()
    {
        f.minorVersion = r.u16();
        f.majorVersion = r.u16();
        constantPool();
        methods();
        metadata();
        classes();
        scripts();
        bodies();
        // The sections just return after a failure, so this one test decides whether f is handed
        // out or dropped.
        if (r.failed())
            return Error::make("ABC: " + r.error());
        return std::move(f);
    }

private:
    // `index` must name an entry of a pool of `size` entries (0 allowed when
    // `allowZero`).
    std::uint32_t checked(std::uint32_t index, std::size_t size, const char* what, bool allowZero = true)
    {
        // With three entries 0, 1 and 2 pass and 3 fails; an empty pool refuses 0 too. The index
        // is returned even when bad, so callers must ask failed() before using it on a pool.
        if ((index == 0 && !allowZero) || index >= size)
            r.fail(std::string("the ") + what + " index " + std::to_string(index) + " is out of range");
        return index;
    }
    std::uint32_t stringIndex(bool allowZero = true) { return checked(r.u30(), f.strings.size(), "string", allowZero); }
    std::uint32_t multinameIndex(bool allowZero = true)
    {
        return checked(r.u30(), f.multinames.size(), "multiname", allowZero);
    }
    // Methods have no implicit first entry, so 0 is the first real method here and not "none".
    std::uint32_t methodIndex() { return checked(r.u30(), f.methods.size(), "method"); }

    void constantPool()
    {
        // A pool count includes the implicit entry 0: a count of 3 is followed by two values, and
        // both 0 and 1 by none. The budget uses n + 1 so that the default entry is paid for even
        // when n is 0.
        std::uint32_t n = r.count("int");
        r.spend(std::size_t(n + 1) * sizeof(std::int32_t));
        f.ints.push_back(0);
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i)
            f.ints.push_back(r.s32());
        n = r.count("uint");
        r.spend(std::size_t(n + 1) * sizeof(std::uint32_t));
        f.uints.push_back(0);
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i)
            f.uints.push_back(r.u32var());
        n = r.count("double");
        r.spend(std::size_t(n + 1) * sizeof(double));
        // Entry 0 of this pool is NaN, where the integer pools have 0.
        f.doubles.push_back(__builtin_nan(""));
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i)
            f.doubles.push_back(r.d64());
        n = r.count("string");
        r.spend(std::size_t(n + 1) * sizeof(std::string));
        f.strings.emplace_back();
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i) {
            std::uint32_t size = r.u30();
            auto bytes = r.bytes(size);
            r.spend(size);
            // Built from pointer and length, so zero bytes inside a string are kept.
            f.strings.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        }
        n = r.count("namespace", 2);
        r.spend(std::size_t(n + 1) * sizeof(AbcNamespace));
        f.namespaces.push_back({});
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i) {
            std::uint8_t kind = r.u8();
            switch (kind) {
            case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x05:
                break;
            default:
                r.fail("unknown namespace kind " + std::to_string(kind));
            }
            f.namespaces.push_back({ NamespaceKind(kind), stringIndex() });
        }
        n = r.count("namespace set");
        r.spend(std::size_t(n + 1) * sizeof(std::vector<std::uint32_t>));
        f.nsSets.emplace_back();
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i) {
            std::uint32_t count = r.count("namespace set entry");
            r.spend(count * sizeof(std::uint32_t));
            std::vector<std::uint32_t> set;
            // Index 0 is refused, so a set holds just namespaces that the file itself defines.
            for (std::uint32_t k = 0; k < count && !r.failed(); ++k)
                set.push_back(checked(r.u30(), f.namespaces.size(), "namespace", false));
            f.nsSets.push_back(std::move(set));
        }
        n = r.count("multiname");
        r.spend(std::size_t(n + 1) * sizeof(AbcMultiname));
        f.multinames.push_back({});
        // The entry's own number goes along as the upper bound for references to other multinames.
        for (std::uint32_t i = 1; i < n && !r.failed(); ++i)
            f.multinames.push_back(multiname(i));
    }

    AbcMultiname multiname(std::uint32_t self)
    {
        AbcMultiname m;
        std::uint8_t kind = r.u8();
        m.kind = MultinameKind(kind);
        switch (kind) {
        case 0x07: case 0x0D:
            m.ns = checked(r.u30(), f.namespaces.size(), "namespace");
            m.name = stringIndex();
            break;
        case 0x0F: case 0x10:
            m.name = stringIndex();
            break;
        // Both parts come from the operand stack at run time, so nothing follows the kind byte and
        // the fields stay 0.
        case 0x11: case 0x12:
            break;
        case 0x09: case 0x0E:
            m.name = stringIndex();
            // A set is required, so 0 fails, while the name may be 0 for any name.
            m.nsSet = checked(r.u30(), f.nsSets.size(), "namespace set", false);
            break;
        case 0x1B: case 0x1C:
            m.nsSet = checked(r.u30(), f.nsSets.size(), "namespace set", false);
            break;
        case 0x1D: {
            // A generic type applied to parameters: both refer to earlier
            // entries, so no type refers to itself.
            m.name = checked(r.u30(), self, "type name", false);
            std::uint32_t count = r.count("type parameter");
            // In entry 5 the generic type may be 1 to 4 and a parameter 0 to 4, where 0 stands for
            // any type.
            for (std::uint32_t k = 0; k < count && !r.failed(); ++k)
                m.typeParams.push_back(checked(r.u30(), self, "type parameter"));
            r.spend(count * sizeof(std::uint32_t));
            break;
        }
        default:
            r.fail("unknown multiname kind " + std::to_string(kind));
        }
        return m;
    }

    // The kind selects the pool that the index is checked against. True, false, null and undefined
    // need no pool; their index is stored unchecked and must not be used to look anything up.
    AbcConstant constant(std::uint32_t index, std::uint8_t kind)
    {
        AbcConstant c { ConstantKind(kind), index };
        switch (kind) {
        case 0x03: checked(index, f.ints.size(), "int constant"); break;
        case 0x04: checked(index, f.uints.size(), "uint constant"); break;
        case 0x06: checked(index, f.doubles.size(), "double constant"); break;
        case 0x01: checked(index, f.strings.size(), "string constant"); break;
        case 0x0B: case 0x0A: case 0x0C: case 0x00: break;
        case 0x08: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x05:
            checked(index, f.namespaces.size(), "namespace constant");
            break;
        default:
            r.fail("unknown constant kind " + std::to_string(kind));
        }
        return c;
    }

    void methods()
    {
        // The smallest method takes four bytes: parameter count, return type, name and flags.
        std::uint32_t n = r.count("method", 4);
        r.spend(std::size_t(n) * sizeof(AbcMethod));
        f.methods.reserve(n);
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcMethod m;
            std::uint32_t params = r.count("parameter");
            // Pays for a type and a name per parameter in advance, whether or not names follow.
            r.spend(params * 2 * sizeof(std::uint32_t));
            m.returnType = multinameIndex();
            for (std::uint32_t k = 0; k < params && !r.failed(); ++k)
                m.paramTypes.push_back(multinameIndex());
            m.name = stringIndex();
            m.flags = r.u8();
            if (m.flags & HasOptional) {
                std::uint32_t options = r.count("optional parameter", 2);
                if (options > params)
                    r.fail("more optional parameters than parameters");
                for (std::uint32_t k = 0; k < options && !r.failed(); ++k) {
                    // Index first, then kind, in separate steps: as two arguments of one call they
                    // could be read in either order.
                    std::uint32_t value = r.u30();
                    m.optionals.push_back(constant(value, r.u8()));
                }
            }
            // The names have no count of their own; one follows for each parameter.
            if (m.flags & HasParamNames)
                for (std::uint32_t k = 0; k < params && !r.failed(); ++k)
                    m.paramNames.push_back(stringIndex());
            f.methods.push_back(std::move(m));
        }
    }

    void metadata()
    {
        std::uint32_t n = r.count("metadata", 2);
        r.spend(std::size_t(n) * sizeof(AbcMetadata));
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcMetadata m;
            m.name = stringIndex();
            std::uint32_t items = r.count("metadata item", 2);
            r.spend(items * 8);
            // The keys come first, then the values.
            std::vector<std::uint32_t> keys;
            for (std::uint32_t k = 0; k < items && !r.failed(); ++k)
                keys.push_back(stringIndex());
            // Runs only if the key loop met no failure, so keys then has exactly items entries and
            // keys[k] is in range.
            for (std::uint32_t k = 0; k < items && !r.failed(); ++k)
                m.items.emplace_back(keys[k], stringIndex());
            f.metadata.push_back(std::move(m));
        }
    }

    std::vector<AbcTrait> traits()
    {
        std::vector<AbcTrait> out;
        std::uint32_t n = r.count("trait", 3);
        r.spend(std::size_t(n) * sizeof(AbcTrait));
        out.reserve(n);
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcTrait t;
            t.name = multinameIndex(false);
            // The failure test comes first because a refused index is still stored in t.name and
            // would read outside the pool.
            if (!r.failed() && f.multinames[t.name].kind != MultinameKind::QName)
                r.fail("a trait's name is not a QName");
            std::uint8_t kind = r.u8();
            // One byte holds both: 0x61 is kind 1, a method, with attributes 6, which is
            // TraitOverride | TraitMetadata.
            t.kind = TraitKind(kind & 0x0F);
            t.attributes = kind >> 4;
            switch (kind & 0x0F) {
            case 0: case 6: {
                t.slotId = r.u30();
                t.typeName = multinameIndex();
                std::uint32_t value = r.u30();
                // The kind byte is present only for a nonzero index; reading it regardless would
                // shift everything after it.
                if (value)
                    t.value = constant(value, r.u8());
                break;
            }
            case 4:
                t.slotId = r.u30();
                // Checked against the announced count, because f.classes is still empty while the
                // instances are read.
                t.index = checked(r.u30(), m_classCount, "class");
                break;
            case 5:
                t.slotId = r.u30();
                t.index = methodIndex();
                break;
            case 1: case 2: case 3:
                t.slotId = r.u30();
                t.index = methodIndex();
                break;
            default:
                r.fail("unknown trait kind " + std::to_string(kind & 0x0F));
            }
            if (t.attributes & TraitMetadata) {
                std::uint32_t count = r.count("trait metadata");
                r.spend(count * sizeof(std::uint32_t));
                for (std::uint32_t k = 0; k < count && !r.failed(); ++k)
                    t.metadata.push_back(checked(r.u30(), f.metadata.size(), "metadata"));
            }
            out.push_back(std::move(t));
        }
        return out;
    }

    void classes()
    {
        std::uint32_t n = r.count("class", 5);
        m_classCount = n;
        r.spend(std::size_t(n) * (sizeof(AbcInstance) + sizeof(AbcClass)));
        // Class traits may name any class of the file, including later ones.
        f.classes.reserve(n);
        f.instances.reserve(n);
        // The file holds all instances and then all classes under one count, so instances[i] and
        // classes[i] describe the same class.
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcInstance inst;
            inst.name = multinameIndex(false);
            if (!r.failed() && f.multinames[inst.name].kind != MultinameKind::QName)
                r.fail("a class name is not a QName");
            inst.superName = multinameIndex();
            inst.flags = r.u8();
            // The namespace is in the data only when this flag is set.
            if (inst.flags & ClassProtectedNs)
                inst.protectedNs = checked(r.u30(), f.namespaces.size(), "namespace");
            std::uint32_t interfaces = r.count("interface");
            r.spend(interfaces * sizeof(std::uint32_t));
            // Unlike the superclass, an interface may not be 0.
            for (std::uint32_t k = 0; k < interfaces && !r.failed(); ++k)
                inst.interfaces.push_back(multinameIndex(false));
            inst.init = methodIndex();
            inst.traits = traits();
            f.instances.push_back(std::move(inst));
        }
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcClass c;
            c.init = methodIndex();
            c.traits = traits();
            f.classes.push_back(std::move(c));
        }
    }

    void scripts()
    {
        std::uint32_t n = r.count("script", 2);
        r.spend(std::size_t(n) * sizeof(AbcScript));
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcScript s;
            s.init = methodIndex();
            s.traits = traits();
            f.scripts.push_back(std::move(s));
        }
    }

    void bodies()
    {
        std::uint32_t n = r.count("method body", 7);
        r.spend(std::size_t(n) * sizeof(AbcBody));
        for (std::uint32_t i = 0; i < n && !r.failed(); ++i) {
            AbcBody b;
            b.method = methodIndex();
            b.maxStack = r.u30();
            b.localCount = r.u30();
            b.initScopeDepth = r.u30();
            b.maxScopeDepth = r.u30();
            // Both depths count from the same base: 3 and 5 leave two entries for the body itself.
            // The check keeps that unsigned difference from wrapping.
            if (!r.failed() && b.maxScopeDepth < b.initScopeDepth)
                r.fail("a method body's scope depths are reversed");
            std::uint32_t length = r.u30();
            auto code = r.bytes(length);
            r.spend(length);
            // Copies the code, since the span still points into the caller's bytes.
            b.code.assign(code.begin(), code.end());
            std::uint32_t exceptions = r.count("exception", 5);
            r.spend(exceptions * sizeof(AbcException));
            for (std::uint32_t k = 0; k < exceptions && !r.failed(); ++k) {
                AbcException e;
                // These three positions are stored as read, without comparing them to the code
                // length, so users must check them before they index the code.
                e.from = r.u30();
                e.to = r.u30();
                e.target = r.u30();
                e.type = multinameIndex();
                e.varName = multinameIndex();
                b.exceptions.push_back(e);
            }
            b.traits = traits();
            // Leaves before b.method is used as an index, since after a failure it may be out of
            // range.
            if (r.failed())
                break;
            if (f.methods[b.method].body >= 0) {
                r.fail("a method has two bodies");
                break;
            }
            // Taken before the push, so the size is the index the body is about to get; the first
            // body gets 0. This is the link from a method to its code, and -1 stays where no body
            // follows.
            f.methods[b.method].body = static_cast<std::int32_t>(f.bodies.size());
            f.bodies.push_back(std::move(b));
        }
    }

    Reader r;
    AbcFile f;
    // Set by classes() before it reads the first trait, which needs it to check class indexes.
    std::uint32_t m_classCount { 0 };
};

}

Result<AbcFile> parseAbc(std::span<const std::uint8_t> bytes, const AbcLimits& limits)
{
    return Parser(bytes, limits).parse();
}

}
