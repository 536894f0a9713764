/*
 * Builds SWF action code in m_bytes: each call appends bytes and returns the same object, so calls
 * chain. Records with data pass through record(), which writes the code, a 16-bit length and the
 * data. Jumps write a zero offset and note its position in m_fixups, while labels only note a
 * position in m_labels. take() joins the two at the end, so a label may come before or after its
 * jump. It also moves the bytes out, which makes it the last call on an assembler.
 */
#include "ActionAssembler.h"

#include <cstring>
#include <stdexcept>

namespace velmora::test {

ActionAssembler& ActionAssembler::op(std::uint8_t code)
{
    m_bytes.push_back(code);
    return *this;
}

// The length is little-endian and leaves out the three header bytes: 300 bytes of data give 2C 01.
// Data must stay within 65535 bytes, as only 16 bits of its size are written.
ActionAssembler& ActionAssembler::record(std::uint8_t code, const std::vector<std::uint8_t>& data)
{
    m_bytes.push_back(code);
    m_bytes.push_back(static_cast<std::uint8_t>(data.size()));
    m_bytes.push_back(static_cast<std::uint8_t>(data.size() >> 8));
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return *this;
}

namespace {

std::vector<std::uint8_t> cstring(const std::string& s)
{
    std::vector<std::uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

}

ActionAssembler& ActionAssembler::push(const std::string& s)
{
    auto data = cstring(s);
    data.insert(data.begin(), 0);
    return record(0x96, data);
}

// For 1.0, whose bits are 3FF00000 00000000, the data after the type byte is 00 00 F0 3F 00 00 00
// 00.
ActionAssembler& ActionAssembler::push(double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<std::uint8_t> data { 6 };
    // High word first, each word little-endian.
    for (int word : { 1, 0 })
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<std::uint8_t>(bits >> (word * 32 + i * 8)));
    return record(0x96, data);
}

// Shifting the unsigned copy keeps the two's complement bytes of a negative number: -2 becomes FE
// FF FF FF.
ActionAssembler& ActionAssembler::pushInt(std::int32_t v)
{
    auto u = static_cast<std::uint32_t>(v);
    return record(0x96, { 7, std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24) });
}

ActionAssembler& ActionAssembler::pushBool(bool b)
{
    return record(0x96, { 5, std::uint8_t(b ? 1 : 0) });
}

ActionAssembler& ActionAssembler::pushUndefined()
{
    return record(0x96, { 3 });
}

ActionAssembler& ActionAssembler::pushNull()
{
    return record(0x96, { 2 });
}

ActionAssembler& ActionAssembler::pushRegister(std::uint8_t r)
{
    return record(0x96, { 4, r });
}

ActionAssembler& ActionAssembler::pushConstant(std::uint8_t i)
{
    return record(0x96, { 8, i });
}

ActionAssembler& ActionAssembler::constants(const std::vector<std::string>& pool)
{
    std::vector<std::uint8_t> data { std::uint8_t(pool.size()), std::uint8_t(pool.size() >> 8) };
    for (const auto& s : pool) {
        auto c = cstring(s);
        data.insert(data.end(), c.begin(), c.end());
    }
    return record(0x88, data);
}

ActionAssembler& ActionAssembler::gotoFrame(std::uint16_t frame)
{
    return record(0x81, { std::uint8_t(frame), std::uint8_t(frame >> 8) });
}

ActionAssembler& ActionAssembler::gotoLabel(const std::string& label)
{
    return record(0x8C, cstring(label));
}

ActionAssembler& ActionAssembler::setTarget(const std::string& path)
{
    return record(0x8B, cstring(path));
}

ActionAssembler& ActionAssembler::getURL(const std::string& url, const std::string& target)
{
    auto data = cstring(url);
    auto t = cstring(target);
    data.insert(data.end(), t.begin(), t.end());
    return record(0x83, data);
}

ActionAssembler& ActionAssembler::storeRegister(std::uint8_t r)
{
    return record(0x87, { r });
}

ActionAssembler& ActionAssembler::jump(const std::string& label)
{
    record(0x99, { 0, 0 });
    // The offset is the last thing in the record, so it starts two bytes before the current end.
    m_fixups.emplace_back(m_bytes.size() - 2, label);
    return *this;
}

ActionAssembler& ActionAssembler::branchIf(const std::string& label)
{
    record(0x9D, { 0, 0 });
    m_fixups.emplace_back(m_bytes.size() - 2, label);
    return *this;
}

// Marks the next byte to be written and adds no code. Using a name twice moves the label for its
// earlier jumps too.
ActionAssembler& ActionAssembler::label(const std::string& name)
{
    m_labels[name] = m_bytes.size();
    return *this;
}

ActionAssembler& ActionAssembler::function(const std::string& name, const std::vector<std::string>& params,
    const std::vector<std::uint8_t>& body)
{
    auto data = cstring(name);
    data.push_back(std::uint8_t(params.size()));
    data.push_back(std::uint8_t(params.size() >> 8));
    for (const auto& p : params) {
        auto c = cstring(p);
        data.insert(data.end(), c.begin(), c.end());
    }
    data.push_back(std::uint8_t(body.size()));
    data.push_back(std::uint8_t(body.size() >> 8));
    // The record's length covers only this header. The body follows outside it, found through the
    // size written last.
    record(0x9B, data);
    m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    return *this;
}

std::vector<std::uint8_t> ActionAssembler::take()
{
    for (auto& [at, name] : m_fixups) {
        auto it = m_labels.find(name);
        if (it == m_labels.end())
            throw std::logic_error("no label " + name);
        // Offsets count from the end of the two-byte field. A jump at byte 0 has its field at 3,
        // so a label at 10 gives 10 - 5 = 5 and one at 0 gives -5.
        auto offset = static_cast<std::int16_t>(static_cast<std::ptrdiff_t>(it->second) - static_cast<std::ptrdiff_t>(at + 2));
        m_bytes[at] = static_cast<std::uint8_t>(offset);
        m_bytes[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(offset) >> 8);
    }
    return std::move(m_bytes);
}

}
