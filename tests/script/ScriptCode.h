#pragma once
// Statement and expression shapes over the action assembler, for tests that
// script movie clips: each call pushes one value or runs one statement.

#include "ActionAssembler.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

class ScriptCode {
public:
    using Expr = std::function<void(ScriptCode&)>;

    ScriptCode& str(const std::string& s) { m_a.push(s); return *this; }
    ScriptCode& num(double n) { m_a.push(n); return *this; }
    ScriptCode& var(const std::string& name) { m_a.push(name).op(0x1C); return *this; }
    // The member `name` of the object on the stack.
    ScriptCode& get(const std::string& name) { m_a.push(name).op(0x4E); return *this; }
    ScriptCode& add() { m_a.op(0x47); return *this; }
    ScriptCode& trace() { m_a.op(0x26); return *this; }
    ScriptCode& trace(const Expr& value) { value(*this); return trace(); }
    ScriptCode& drop() { m_a.op(0x17); return *this; }
    // object.method(args...), leaving the result on the stack.
    ScriptCode& call(const Expr& object, const std::string& method, const std::vector<Expr>& args = {})
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            (*it)(*this);
        m_a.pushInt(static_cast<std::int32_t>(args.size()));
        object(*this);
        m_a.push(method).op(0x52);
        return *this;
    }
    // The same as a statement.
    ScriptCode& run(const Expr& object, const std::string& method, const std::vector<Expr>& args = {})
    {
        return call(object, method, args).drop();
    }
    ScriptCode& setVar(const std::string& name, const Expr& value)
    {
        m_a.push(name);
        value(*this);
        m_a.op(0x1D);
        return *this;
    }
    ScriptCode& setMember(const Expr& object, const std::string& name, const Expr& value)
    {
        object(*this);
        m_a.push(name);
        value(*this);
        m_a.op(0x4F);
        return *this;
    }
    // { name: value, ... } from pairs of a name and a number.
    ScriptCode& object(const std::vector<std::pair<std::string, double>>& fields)
    {
        for (const auto& [name, value] : fields)
            m_a.push(name).push(value);
        m_a.pushInt(static_cast<std::int32_t>(fields.size())).op(0x43);
        return *this;
    }
    ScriptCode& array(const std::vector<double>& values)
    {
        for (auto it = values.rbegin(); it != values.rend(); ++it)
            m_a.push(*it);
        m_a.pushInt(static_cast<std::int32_t>(values.size())).op(0x42);
        return *this;
    }
    // function name() { body }
    ScriptCode& function(const std::string& name, ScriptCode body)
    {
        m_a.function(name, {}, body.m_a.take());
        return *this;
    }
    ScriptCode& gotoFrame(std::uint16_t frame) { m_a.gotoFrame(frame); return *this; }
    ActionAssembler& assembler() { return m_a; }

    std::vector<std::uint8_t> bytes()
    {
        m_a.end();
        return m_a.take();
    }

private:
    ActionAssembler m_a;
};

inline ScriptCode::Expr str(const std::string& s) { return [s](ScriptCode& c) { c.str(s); }; }
inline ScriptCode::Expr num(double n) { return [n](ScriptCode& c) { c.num(n); }; }
inline ScriptCode::Expr var(const std::string& name) { return [name](ScriptCode& c) { c.var(name); }; }
// a.b.c as a chain of members from a variable.
inline ScriptCode::Expr path(const std::string& first, const std::vector<std::string>& members)
{
    return [first, members](ScriptCode& c) {
        c.var(first);
        for (const auto& m : members)
            c.get(m);
    };
}

}
