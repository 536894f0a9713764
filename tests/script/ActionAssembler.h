#pragma once
// Writes action records by hand for tests: pushes, plain actions, records
// with data, and jumps to labels resolved when the code is taken.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

class ActionAssembler {
public:
    ActionAssembler& op(std::uint8_t code);
    ActionAssembler& record(std::uint8_t code, const std::vector<std::uint8_t>& data);
    ActionAssembler& push(const std::string&);
    ActionAssembler& push(const char* s) { return push(std::string(s)); }
    ActionAssembler& push(double);
    ActionAssembler& pushInt(std::int32_t);
    ActionAssembler& pushBool(bool);
    ActionAssembler& pushUndefined();
    ActionAssembler& pushNull();
    ActionAssembler& pushRegister(std::uint8_t);
    ActionAssembler& pushConstant(std::uint8_t);
    ActionAssembler& constants(const std::vector<std::string>&);
    ActionAssembler& trace() { return op(0x26); }
    ActionAssembler& trace(const std::string& s) { return push(s).op(0x26); }
    ActionAssembler& gotoFrame(std::uint16_t frame);
    ActionAssembler& gotoLabel(const std::string&);
    ActionAssembler& setTarget(const std::string&);
    ActionAssembler& getURL(const std::string& url, const std::string& target);
    ActionAssembler& storeRegister(std::uint8_t);
    // Jump / If to a label placed before or after.
    ActionAssembler& jump(const std::string& label);
    ActionAssembler& branchIf(const std::string& label);
    ActionAssembler& label(const std::string& name);
    // DefineFunction: the body is assembled separately.
    ActionAssembler& function(const std::string& name, const std::vector<std::string>& params,
        const std::vector<std::uint8_t>& body);
    ActionAssembler& end() { return op(0); }

    std::vector<std::uint8_t> take();

private:
    std::vector<std::uint8_t> m_bytes;
    std::map<std::string, std::size_t> m_labels;
    // Offset field position and the label it points to.
    std::vector<std::pair<std::size_t, std::string>> m_fixups;
};

}
