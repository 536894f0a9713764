// Verification in three passes: decode every instruction in order (unknown
// opcodes, truncated operands and pool indexes fail here), resolve branch
// and switch targets to instruction starts, then follow every path from the
// entry and every exception handler keeping the operand and scope stack
// depths, which must agree wherever paths meet and stay within the limits
// the body declares.

#include <velmora/swf/avm2/Opcodes.h>
#include <velmora/swf/avm2/Verifier.h>

#include <string>
#include <unordered_map>

namespace velmora::swf::avm2 {

namespace {

// Evaluates the expression once and, on failure, returns its error from the enclosing function or
// lambda. That function must therefore return a type that an error converts to. The do/while
// wrapper makes it one statement, so it can be the body of an unbraced for or if, as flow() uses
// it.
#define VERIFY_CHECK(expr)                  \
    do {                                    \
        auto _verify_result = (expr);       \
        if (!_verify_result.ok())           \
            return _verify_result.error();  \
    } while (0)

// The kind fixes both how an operand is read and how it is checked: U8 is one raw byte, S24 three
// bytes, and the others a variable-length u30. poolCheck() then compares an index kind with its
// table, while a plain U30 passes with any value.
enum class Operand : std::uint8_t { U30, U8, S24, Multiname, String, Int, UInt, Double, Namespace, Register, Method,
    Class, ExceptionIndex };

// One decoded instruction. byteStart is its offset in the original code and serves to match branch
// targets; wordStart is its position in the emitted words and stays 0 until resolve() fills it in.
struct Insn {
    std::uint32_t byteStart { 0 };
    std::uint32_t wordStart { 0 };
    std::uint8_t op { 0 };
    // The 64-bit element holds both a negative branch offset and a full unsigned 32-bit value
    // without loss. For branches and switches, resolve() overwrites the byte offsets here with
    // instruction indexes.
    std::vector<std::int64_t> operands;
};

// Puts the number in front of the text, so 1024 with "Stack underflow occurred." reads "Error
// #1024: Stack underflow occurred."
Error verifyError(int number, const std::string& message)
{
    return Error::make("Error #" + std::to_string(number) + ": " + message);
}

// The operands each opcode carries, or false for an opcode that does not exist.
bool operandsOf(std::uint8_t op, std::vector<Operand>& out)
{
    // decode() passes the same vector for each instruction, so it has to be emptied here;
    // otherwise an opcode without operands would inherit those of the one before it.
    out.clear();
    switch (op) {
    case OP_bkpt: case OP_nop: case OP_throw: case OP_dxnslate: case OP_label: case OP_pushwith:
    case OP_popscope: case OP_nextname: case OP_hasnext: case OP_pushnull: case OP_pushundefined:
    case OP_nextvalue: case OP_pushtrue: case OP_pushfalse: case OP_pushnan: case OP_pop: case OP_dup:
    case OP_swap: case OP_pushscope: case OP_li8: case OP_li16: case OP_li32: case OP_lf32: case OP_lf64:
    case OP_si8: case OP_si16: case OP_si32: case OP_sf32: case OP_sf64: case OP_returnvoid:
    case OP_returnvalue: case OP_sxi1: case OP_sxi8: case OP_sxi16: case OP_newactivation:
    case OP_getglobalscope: case OP_convert_s: case OP_esc_xelem: case OP_esc_xattr: case OP_convert_i:
    case OP_convert_u: case OP_convert_d: case OP_convert_b: case OP_convert_o: case OP_checkfilter:
    case OP_coerce_b: case OP_coerce_a: case OP_coerce_i: case OP_coerce_d: case OP_coerce_s:
    case OP_astypelate: case OP_coerce_u: case OP_coerce_o: case OP_negate: case OP_increment:
    case OP_decrement: case OP_typeof: case OP_not: case OP_bitnot: case OP_add: case OP_subtract:
    case OP_multiply: case OP_divide: case OP_modulo: case OP_lshift: case OP_rshift: case OP_urshift:
    case OP_bitand: case OP_bitor: case OP_bitxor: case OP_equals: case OP_strictequals: case OP_lessthan:
    case OP_lessequals: case OP_greaterthan: case OP_greaterequals: case OP_instanceof: case OP_istypelate:
    case OP_in: case OP_increment_i: case OP_decrement_i: case OP_negate_i: case OP_add_i:
    case OP_subtract_i: case OP_multiply_i: case OP_getlocal0: case OP_getlocal1: case OP_getlocal2:
    case OP_getlocal3: case OP_setlocal0: case OP_setlocal1: case OP_setlocal2: case OP_setlocal3:
    case OP_timestamp:
        return true;
    case OP_getsuper: case OP_setsuper: case OP_getdescendants: case OP_findpropstrict: case OP_findproperty:
    case OP_finddef: case OP_getlex: case OP_setproperty: case OP_getproperty: case OP_initproperty:
    case OP_deleteproperty: case OP_coerce: case OP_astype: case OP_istype:
        out = { Operand::Multiname };
        return true;
    case OP_dxns: case OP_pushstring: case OP_debugfile:
        out = { Operand::String };
        return true;
    case OP_kill: case OP_getlocal: case OP_setlocal: case OP_inclocal: case OP_declocal: case OP_inclocal_i:
    case OP_declocal_i:
        out = { Operand::Register };
        return true;
    case OP_ifnlt: case OP_ifnle: case OP_ifngt: case OP_ifnge: case OP_jump: case OP_iftrue: case OP_iffalse:
    case OP_ifeq: case OP_ifne: case OP_iflt: case OP_ifle: case OP_ifgt: case OP_ifge: case OP_ifstricteq:
    case OP_ifstrictne:
        out = { Operand::S24 };
        return true;
    case OP_pushbyte: case OP_getscopeobject:
        out = { Operand::U8 };
        return true;
    case OP_pushshort: case OP_getglobalslot: case OP_setglobalslot: case OP_getslot: case OP_setslot:
    case OP_call: case OP_construct: case OP_constructsuper: case OP_applytype: case OP_newobject:
    case OP_newarray: case OP_getouterscope: case OP_debugline: case OP_bkptline:
        out = { Operand::U30 };
        return true;
    case OP_pushint: out = { Operand::Int }; return true;
    case OP_pushuint: out = { Operand::UInt }; return true;
    case OP_pushdouble: out = { Operand::Double }; return true;
    case OP_pushnamespace: out = { Operand::Namespace }; return true;
    case OP_hasnext2: out = { Operand::Register, Operand::Register }; return true;
    case OP_newfunction: out = { Operand::Method }; return true;
    case OP_newclass: out = { Operand::Class }; return true;
    case OP_newcatch: out = { Operand::ExceptionIndex }; return true;
    case OP_callmethod: out = { Operand::U30, Operand::U30 }; return true;
    case OP_callstatic: out = { Operand::Method, Operand::U30 }; return true;
    case OP_callsuper: case OP_callproperty: case OP_constructprop: case OP_callproplex: case OP_callsupervoid:
    case OP_callpropvoid:
        out = { Operand::Multiname, Operand::U30 };
        return true;
    case OP_debug: out = { Operand::U8, Operand::String, Operand::U8, Operand::U30 }; return true;
    // Returns true with an empty list, since the number of offsets depends on a count in the code
    // itself. decode() reads this instruction in a separate branch.
    case OP_lookupswitch: return true; // its own layout
    default:
        return false;
    }
}

// Relies on the branch opcodes being numbered without gaps from ifnlt to ifstrictne, a range that
// includes jump, iftrue and iffalse. lookupswitch lies outside it and is handled separately
// wherever this is called. The range must agree with the opcodes that operandsOf() gives an S24
// operand, because callers read operand 0 as the target.
bool isBranch(std::uint8_t op)
{
    return (op >= OP_ifnlt && op <= OP_ifstrictne);
}

class Verifier {
public:
    Verifier(const AbcFile& abc, const AbcBody& body)
        : m_abc(abc)
        , m_body(body)
        , m_code(body.code)
    {
    }

    // The order matters: resolve() needs the complete table of instruction starts, flow() follows
    // targets that are already instruction indexes, and emit() looks up indexes without checking
    // because the earlier passes have rejected bad ones. The first error ends the run, and no code
    // is returned.
    Result<VerifiedCode> run()
    {
        const AbcMethod& method = m_abc.methods[m_body.method];
        // Register 0 holds the receiver, the parameters follow, and a rest or arguments array
        // takes one more. Two parameters with NeedRest need 1 + 2 + 1 = 4 registers. The two flags
        // are tested together because either one adds just a single register.
        std::size_t needed = 1 + method.paramTypes.size() + ((method.flags & (NeedRest | NeedArguments)) ? 1 : 0);
        if (m_body.localCount < needed)
            return verifyError(1107, "The ABC data is corrupt, attempt to read out of bounds.");
        // Tested before the passes so that an empty body gets its own error; flow() would
        // otherwise report it as code that falls off the end.
        if (m_code.empty())
            return verifyError(1043, "Invalid code_length=0.");
        if (auto decoded = decode(); !decoded.ok())
            return decoded.error();
        if (auto resolved = resolve(); !resolved.ok())
            return resolved.error();
        if (auto flowed = flow(); !flowed.ok())
            return flowed.error();
        return emit();
    }

private:
    // Reads seven bits per byte, lowest group first, until a byte has its top bit clear. The bytes
    // 0x85 0x01 give 5 + (1 << 7) = 133. It returns false if the code ends before the value does.
    bool readU30(std::size_t& pos, std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 5; ++i) {
            if (pos >= m_code.size())
                return false;
            std::uint8_t b = m_code[pos++];
            // The fifth byte is shifted by 28, so only its low four bits land in the 32-bit
            // result; the higher ones are shifted out.
            out |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                return true;
        }
        // Five bytes are the longest form, so reading stops here even if the fifth byte still has
        // its continuation bit set.
        return true;
    }
    bool readS24(std::size_t& pos, std::int32_t& out)
    {
        // Checked for all three bytes at once, so pos does not move when the read fails.
        if (pos + 3 > m_code.size())
            return false;
        std::uint32_t v = m_code[pos] | (m_code[pos + 1] << 8) | (m_code[pos + 2] << 16);
        pos += 3;
        // Bit 23 is the sign and is copied into the top byte. The bytes FB FF FF form 0xFFFFFB,
        // which becomes 0xFFFFFFFB, or -5.
        out = (v & 0x800000) ? std::int32_t(v | 0xFF000000u) : std::int32_t(v);
        return true;
    }

    Result<void> poolCheck(Operand kind, std::uint32_t v)
    {
        // Entry 0 of a constant pool does not stand for an ordinary constant, so the pool kinds
        // below pass false and refuse it. With a size of 4, indexes 1 to 3 pass.
        auto range = [&](std::size_t size, bool allowZero) -> Result<void> {
            if ((v == 0 && !allowZero) || v >= size)
                return verifyError(1032, "Cpool index " + std::to_string(v) + " is out of range " + std::to_string(size) + ".");
            return {};
        };
        switch (kind) {
        case Operand::Multiname: return range(m_abc.multinames.size(), false);
        case Operand::String: return range(m_abc.strings.size(), false);
        case Operand::Int: return range(m_abc.ints.size(), false);
        case Operand::UInt: return range(m_abc.uints.size(), false);
        case Operand::Double: return range(m_abc.doubles.size(), false);
        case Operand::Namespace: return range(m_abc.namespaces.size(), false);
        // Methods, classes, exceptions and registers count from 0, unlike the constant pools, so
        // index 0 is valid here as long as the table is not empty.
        case Operand::Method:
            if (v >= m_abc.methods.size())
                return verifyError(1027, "Method_info " + std::to_string(v) + " exceeds method_count=" + std::to_string(m_abc.methods.size()) + ".");
            return {};
        case Operand::Class:
            if (v >= m_abc.classes.size())
                return verifyError(1060, "Class index " + std::to_string(v) + " is out of range.");
            return {};
        case Operand::ExceptionIndex:
            if (v >= m_body.exceptions.size())
                return verifyError(1107, "The ABC data is corrupt, attempt to read out of bounds.");
            return {};
        case Operand::Register:
            if (v >= m_body.localCount)
                return verifyError(1025, "An invalid register " + std::to_string(v) + " was accessed.");
            return {};
        default:
            return {};
        }
    }

    Result<void> decode()
    {
        std::vector<Operand> kinds;
        std::size_t pos = 0;
        // The walk is linear and ignores control flow, so bytes that no path reaches must also
        // decode. Each instruction starts exactly where the previous one's operands ended.
        while (pos < m_code.size()) {
            Insn insn;
            insn.byteStart = std::uint32_t(pos);
            insn.op = m_code[pos++];
            auto truncated = [&] { return verifyError(1020, "Code cannot fall off the end of a method."); };
            if (!operandsOf(insn.op, kinds))
                return verifyError(1011, "Method contained illegal opcode " + std::to_string(insn.op) + " at offset "
                        + std::to_string(insn.byteStart) + ".");
            if (insn.op == OP_lookupswitch) {
                std::int32_t def;
                std::uint32_t count;
                if (!readS24(pos, def) || !readU30(pos, count))
                    return truncated();
                // The count stands for count + 1 case offsets of three bytes each, so one as large
                // as the whole code cannot fit. Refusing it here avoids storing offsets for a
                // table that is bound to run out of bytes.
                if (count >= m_code.size())
                    return truncated();
                // The stored layout is the default offset, the count, then the case offsets from
                // position 2 on. resolve(), flow() and emit() all depend on it.
                insn.operands.push_back(def);
                insn.operands.push_back(count);
                // The bound is inclusive because the count is the highest case index: a count of 2
                // is followed by three offsets.
                for (std::uint32_t k = 0; k <= count; ++k) {
                    std::int32_t off;
                    if (!readS24(pos, off))
                        return truncated();
                    insn.operands.push_back(off);
                }
            } else {
                for (Operand kind : kinds) {
                    if (kind == Operand::U8) {
                        if (pos >= m_code.size())
                            return truncated();
                        // The byte is stored as 0 to 255; no sign is applied to it, not even for
                        // pushbyte.
                        insn.operands.push_back(m_code[pos++]);
                    } else if (kind == Operand::S24) {
                        std::int32_t off;
                        if (!readS24(pos, off))
                            return truncated();
                        insn.operands.push_back(off);
                    } else {
                        std::uint32_t v;
                        if (!readU30(pos, v))
                            return truncated();
                        // The debug instruction's register is informational.
                        if (!(insn.op == OP_debug))
                            if (auto checked = poolCheck(kind, v); !checked.ok())
                                return checked.error();
                        insn.operands.push_back(v);
                    }
                }
            }
            // Only instruction starts become keys, so a target in the middle of an instruction is
            // not found later. The index is taken before the push_back, when the size equals the
            // position the instruction is about to get.
            m_byteToInsn[insn.byteStart] = std::uint32_t(m_insns.size());
            m_insns.push_back(std::move(insn));
        }
        return {};
    }

    // Operand words for each instruction; branch offsets become instruction
    // indexes now and word positions when emitted.
    Result<void> resolve()
    {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < m_insns.size(); ++i) {
            Insn& insn = m_insns[i];
            insn.wordStart = word;
            word += 1 + std::uint32_t(insn.operands.size());
            std::uint32_t next = i + 1 < m_insns.size() ? m_insns[i + 1].byteStart : std::uint32_t(m_code.size());
            auto toIndex = [&](std::int64_t base, std::int64_t offset, std::int64_t& out) {
                std::int64_t target = base + offset;
                auto it = m_byteToInsn.find(target);
                if (target < 0 || it == m_byteToInsn.end())
                    return false;
                out = it->second;
                return true;
            };
            // A target off the instruction boundaries is only an error where the
            // code can run: compilers leave such jumps in dead code. It is
            // marked here and refused by flow() if reached.
            auto target = [&](std::int64_t base, std::int64_t& operand) {
                if (!toIndex(base, operand, operand))
                    operand = unresolvedTarget;
            };
            if (isBranch(insn.op)) {
                target(next, insn.operands[0]);
            } else if (insn.op == OP_lookupswitch) {
                // Switch offsets count from the switch instruction itself.
                target(insn.byteStart, insn.operands[0]);
                for (std::size_t k = 2; k < insn.operands.size(); ++k)
                    target(insn.byteStart, insn.operands[k]);
            }
        }
        m_wordCount = word;
        for (const AbcException& e : m_body.exceptions) {
            auto it = m_byteToInsn.find(e.target);
            if (e.from > e.to || e.to > m_code.size() || it == m_byteToInsn.end())
                return verifyError(1054, "Illegal range or target offsets in exception handler.");
        }
        return {};
    }

    static constexpr std::int64_t unresolvedTarget = -1;

    static Result<void> badTarget()
    {
        return verifyError(1021, "At least one branch target was not on a valid instruction in the method.");
    }

    // Index of the first instruction that starts at or after `byte`.
    std::uint32_t firstAtOrAfter(std::uint32_t byte) const
    {
        // A binary search, which works because decode() appends instructions in rising byteStart
        // order. With instructions at bytes 0, 2 and 5, byte 3 gives index 2, and byte 6 gives 3,
        // the number of instructions.
        std::size_t lo = 0, hi = m_insns.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (m_insns[mid].byteStart < byte)
                lo = mid + 1;
            else
                hi = mid;
        }
        return std::uint32_t(lo);
    }

    // Operand stack entries a multiname takes from the stack at run time.
    int runtimePops(std::int64_t mn) const
    {
        // The index needs no check here, since decode() has already passed multiname operands
        // through poolCheck(). The result is 0, 1 or 2.
        const AbcMultiname& m = m_abc.multinames[std::size_t(mn)];
        return (m.runtimeNamespace() ? 1 : 0) + (m.runtimeName() ? 1 : 0);
    }

    // The depths on entry to an instruction, before its own effect. Depths that get recorded are
    // never negative, so -1 cannot be mistaken for a real one.
    struct State {
        int stack { -1 }; // -1: not reached yet
        int scope { 0 };
    };

    Result<void> flow()
    {
        const int maxStack = int(m_body.maxStack);
        const int maxScope = int(m_body.maxScopeDepth - m_body.initScopeDepth);
        m_states.assign(m_insns.size(), State {});
        std::vector<std::uint32_t> work;
        auto reach = [&](std::uint32_t index, State s) -> Result<void> {
            if (index >= m_insns.size())
                return verifyError(1020, "Code cannot fall off the end of a method.");
            State& at = m_states[index];
            if (at.stack < 0) {
                at = s;
                work.push_back(index);
            } else if (at.stack != s.stack) {
                return verifyError(1030, "Stack depth is unbalanced. " + std::to_string(at.stack) + " != "
                        + std::to_string(s.stack) + ".");
            } else if (at.scope != s.scope) {
                return verifyError(1031, "Scope depth is unbalanced. " + std::to_string(at.scope) + " != "
                        + std::to_string(s.scope) + ".");
            }
            return {};
        };
        auto reachTarget = [&](std::int64_t target, State s) -> Result<void> {
            if (target == unresolvedTarget)
                return badTarget();
            return reach(std::uint32_t(target), s);
        };
        VERIFY_CHECK(reach(0, { 0, 0 }));
        for (const AbcException& e : m_body.exceptions)
            VERIFY_CHECK(reach(m_byteToInsn[e.target], { 1, 0 }));
        if (maxStack < 1 && !m_body.exceptions.empty())
            return verifyError(1023, "Stack overflow occurred.");
        while (!work.empty()) {
            std::uint32_t index = work.back();
            work.pop_back();
            const Insn& insn = m_insns[index];
            State s = m_states[index];
            // Argument counts are u30 operands: the sums are 64-bit so that
            // a huge count is an underflow, not an overflow.
            std::int64_t pops = 0;
            int pushes = 0, scopeDelta = 0;
            bool fallsThrough = true;
            const auto& o = insn.operands;
            switch (insn.op) {
            case OP_throw: pops = 1; fallsThrough = false; break;
            case OP_getsuper: pops = 1 + runtimePops(o[0]); pushes = 1; break;
            case OP_setsuper: pops = 2 + runtimePops(o[0]); break;
            case OP_dxnslate: pops = 1; break;
            case OP_ifnlt: case OP_ifnle: case OP_ifngt: case OP_ifnge: case OP_ifeq: case OP_ifne: case OP_iflt:
            case OP_ifle: case OP_ifgt: case OP_ifge: case OP_ifstricteq: case OP_ifstrictne:
                pops = 2; break;
            case OP_iftrue: case OP_iffalse: pops = 1; break;
            case OP_jump: fallsThrough = false; break;
            case OP_lookupswitch: pops = 1; fallsThrough = false; break;
            case OP_pushwith: case OP_pushscope: pops = 1; scopeDelta = 1; break;
            case OP_popscope: scopeDelta = -1; break;
            case OP_nextname: case OP_nextvalue: case OP_hasnext: pops = 2; pushes = 1; break;
            case OP_pushnull: case OP_pushundefined: case OP_pushbyte: case OP_pushshort: case OP_pushtrue:
            case OP_pushfalse: case OP_pushnan: case OP_pushstring: case OP_pushint: case OP_pushuint:
            case OP_pushdouble: case OP_pushnamespace: case OP_hasnext2: case OP_newfunction:
            case OP_newactivation: case OP_newcatch: case OP_finddef: case OP_getlocal: case OP_getglobalscope:
            case OP_getouterscope: case OP_getglobalslot: case OP_getlocal0: case OP_getlocal1: case OP_getlocal2:
            case OP_getlocal3:
                pushes = 1; break;
            case OP_getscopeobject:
                if (o[0] >= s.scope)
                    return verifyError(1019, "Getscopeobject " + std::to_string(o[0]) + " is out of bounds.");
                pushes = 1;
                break;
            case OP_pop: case OP_setlocal: case OP_setglobalslot: case OP_setlocal0: case OP_setlocal1:
            case OP_setlocal2: case OP_setlocal3:
                pops = 1; break;
            case OP_dup: pops = 1; pushes = 2; break;
            case OP_swap: pops = 2; pushes = 2; break;
            case OP_si8: case OP_si16: case OP_si32: case OP_sf32: case OP_sf64: case OP_setslot: pops = 2; break;
            case OP_call: pops = 2 + o[0]; pushes = 1; break;
            case OP_construct: case OP_applytype: pops = 1 + o[0]; pushes = 1; break;
            case OP_callmethod: case OP_callstatic: pops = 1 + o[1]; pushes = 1; break;
            case OP_callsuper: case OP_callproperty: case OP_constructprop: case OP_callproplex:
                pops = 1 + o[1] + runtimePops(o[0]); pushes = 1; break;
            case OP_callsupervoid: case OP_callpropvoid: pops = 1 + o[1] + runtimePops(o[0]); break;
            case OP_returnvoid: fallsThrough = false; break;
            case OP_returnvalue: pops = 1; fallsThrough = false; break;
            case OP_constructsuper: pops = 1 + o[0]; break;
            case OP_newobject: pops = 2 * o[0]; pushes = 1; break;
            case OP_newarray: pops = o[0]; pushes = 1; break;
            case OP_newclass: pops = 1; pushes = 1; break;
            case OP_getdescendants: case OP_getproperty: case OP_deleteproperty:
                pops = 1 + runtimePops(o[0]); pushes = 1; break;
            case OP_findpropstrict: case OP_findproperty: pops = runtimePops(o[0]); pushes = 1; break;
            case OP_getlex:
                if (runtimePops(o[0]))
                    return verifyError(1078, "Illegal opcode/multiname combination: getlex.");
                pushes = 1;
                break;
            case OP_setproperty: case OP_initproperty: pops = 2 + runtimePops(o[0]); break;
            case OP_astypelate: case OP_add: case OP_subtract: case OP_multiply: case OP_divide: case OP_modulo:
            case OP_lshift: case OP_rshift: case OP_urshift: case OP_bitand: case OP_bitor: case OP_bitxor:
            case OP_equals: case OP_strictequals: case OP_lessthan: case OP_lessequals: case OP_greaterthan:
            case OP_greaterequals: case OP_instanceof: case OP_istypelate: case OP_in: case OP_add_i:
            case OP_subtract_i: case OP_multiply_i:
                pops = 2; pushes = 1; break;
            case OP_li8: case OP_li16: case OP_li32: case OP_lf32: case OP_lf64: case OP_sxi1: case OP_sxi8:
            case OP_sxi16: case OP_getslot: case OP_convert_s: case OP_esc_xelem: case OP_esc_xattr:
            case OP_convert_i: case OP_convert_u: case OP_convert_d: case OP_convert_b: case OP_convert_o:
            case OP_checkfilter: case OP_coerce: case OP_coerce_b: case OP_coerce_a: case OP_coerce_i:
            case OP_coerce_d: case OP_coerce_s: case OP_astype: case OP_coerce_u: case OP_coerce_o:
            case OP_negate: case OP_increment: case OP_decrement: case OP_typeof: case OP_not: case OP_bitnot:
            case OP_istype: case OP_increment_i: case OP_decrement_i: case OP_negate_i:
                pops = 1; pushes = 1; break;
            default:
                break; // no stack effect
            }
            if (s.stack < pops)
                return verifyError(1024, "Stack underflow occurred.");
            s.stack += pushes - int(pops);
            if (s.stack > maxStack)
                return verifyError(1023, "Stack overflow occurred.");
            s.scope += scopeDelta;
            if (s.scope < 0)
                return verifyError(1018, "Scope stack underflow occurred.");
            if (s.scope > maxScope)
                return verifyError(1017, "Scope stack overflow occurred.");
            if (isBranch(insn.op))
                VERIFY_CHECK(reachTarget(o[0], s));
            if (insn.op == OP_lookupswitch) {
                VERIFY_CHECK(reachTarget(o[0], s));
                for (std::size_t k = 2; k < o.size(); ++k)
                    VERIFY_CHECK(reachTarget(o[k], s));
            }
            if (fallsThrough)
                VERIFY_CHECK(reach(index + 1, s));
        }
        return {};
    }

    Result<VerifiedCode> emit()
    {
        VerifiedCode out;
        out.maxStack = m_body.maxStack;
        out.localCount = m_body.localCount;
        out.maxScope = m_body.maxScopeDepth - m_body.initScopeDepth;
        out.words.reserve(m_wordCount + 1);
        // Dead code's unresolved targets point at their own instruction.
        auto targetWord = [&](const Insn& insn, std::int64_t target) {
            return target == unresolvedTarget ? insn.wordStart : m_insns[std::size_t(target)].wordStart;
        };
        for (const Insn& insn : m_insns) {
            out.words.push_back(insn.op);
            if (isBranch(insn.op)) {
                out.words.push_back(targetWord(insn, insn.operands[0]));
            } else if (insn.op == OP_lookupswitch) {
                for (std::size_t k = 0; k < insn.operands.size(); ++k)
                    out.words.push_back(k == 1 ? std::uint32_t(insn.operands[k])
                                               : targetWord(insn, insn.operands[k]));
            } else {
                for (std::int64_t v : insn.operands)
                    out.words.push_back(std::uint32_t(v));
            }
        }
        auto wordAt = [&](std::uint32_t insnIndex) {
            return insnIndex < m_insns.size() ? m_insns[insnIndex].wordStart : m_wordCount;
        };
        for (const AbcException& e : m_body.exceptions) {
            Handler h;
            h.from = wordAt(firstAtOrAfter(e.from));
            h.to = wordAt(firstAtOrAfter(e.to));
            h.target = m_insns[m_byteToInsn[e.target]].wordStart;
            h.type = e.type;
            h.varName = e.varName;
            out.handlers.push_back(h);
        }
        return out;
    }

    // The verifier keeps references, not copies, so the file and the body must outlive it and stay
    // unchanged during the run.
    const AbcFile& m_abc;
    const AbcBody& m_body;
    const std::vector<std::uint8_t>& m_code;
    std::vector<Insn> m_insns;
    // Maps the byte offset of each instruction start to its index in m_insns. It is complete only
    // after decode().
    std::unordered_map<std::uint32_t, std::uint32_t> m_byteToInsn;
    // Parallel to m_insns. An entry whose stack is still -1 after flow() belongs to an instruction
    // that no path reaches.
    std::vector<State> m_states;
    std::uint32_t m_wordCount { 0 };
};

}

Result<VerifiedCode> verifyBody(const AbcFile& abc, const AbcBody& body)
{
    // The verifier is a temporary and the result is returned by value, so each call starts with
    // fresh state.
    return Verifier(abc, body).run();
}

}
