/*
 * Decodes big-endian AMF0 bytes into a tree of AmfValue, and a script tag's body into a name with
 * its arguments. An AmfReader keeps one cursor over the caller's span; value() reads a marker byte
 * and branches on it, and value() and properties() call each other for nested data. Reads check
 * how many bytes are left before they touch them, and a failure travels up as an Error result.
 * readAmf0() hands the cursor back only on success, which is how readScriptCall() steps from one
 * argument to the next.
 */
#include <velmora/flv/Amf0.h>

#include <bit>
#include <cstring>

namespace velmora::flv {

// Searches in file order, so the first of two equal names wins. The pointer leads into this
// value's own properties and is lost when that vector changes.
const AmfValue* AmfValue::find(std::string_view name) const
{
    for (const auto& property : properties) {
        if (property.name == name)
            return &property.value;
    }
    return nullptr;
}

namespace {

// Objects nested deeper than this are refused: far beyond any real metadata,
// and it keeps recursion on hostile input shallow.
constexpr int kMaxDepth = 32;

class AmfReader {
public:
    AmfReader(std::span<const std::uint8_t> data, std::size_t offset)
        : m_data(data)
        , m_offset(offset)
    {
    }

    std::size_t offset() const { return m_offset; }
    // Unsigned, so it would wrap if m_offset ever passed the end: readAmf0() checks the starting
    // offset, and each read checks before it advances.
    std::size_t remaining() const { return m_data.size() - m_offset; }

    Result<AmfValue> value(int depth)
    {
        // The outermost value has depth 0, so depth 32 still passes and 33 is refused.
        if (depth > kMaxDepth)
            return Error::make("AMF0 values nested too deeply");
        std::uint8_t marker = 0;
        if (!u8(marker))
            return truncated();
        AmfValue result;
        result.type = static_cast<AmfType>(marker);
        switch (marker) {
        case 0: // Number
            if (!f64(result.number))
                return truncated();
            return result;
        case 1: { // Boolean
            std::uint8_t flag = 0;
            if (!u8(flag))
                return truncated();
            // Booleans share the number field; any nonzero byte becomes 1.
            result.number = flag != 0 ? 1 : 0;
            return result;
        }
        case 2: // String
            if (!string16(result.text))
                return truncated();
            return result;
        case 3: // Object
            if (auto read = properties(result.properties, depth); !read.ok())
                return read.error();
            return result;
        case 5: // Null
        case 6: // Undefined
            return result;
        case 7: { // Reference
            std::uint16_t index = 0;
            if (!u16(index))
                return truncated();
            // Only the index is kept; the object it refers to is not looked up here.
            result.number = index;
            return result;
        }
        case 8: { // ECMA array: an approximate count, then properties as an Object
            // The count is read only to step over it. The end marker closes the list, so a wrong
            // count does no harm.
            std::uint32_t approximateCount = 0;
            if (!u32(approximateCount))
                return truncated();
            if (auto read = properties(result.properties, depth); !read.ok())
                return read.error();
            return result;
        }
        case 10: { // Strict array
            std::uint32_t count = 0;
            if (!u32(count))
                return truncated();
            // Each value takes at least its one marker byte.
            if (count > remaining())
                return Error::make("AMF0 strict array longer than its data");
            // The check above bounds this allocation by the data's size: a count of four billion
            // in a 20-byte tag fails before any memory is reserved.
            result.elements.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto element = value(depth + 1);
                if (!element.ok())
                    return element.error();
                result.elements.push_back(element.release_value());
            }
            return result;
        }
        case 11: { // Date
            std::uint16_t zone = 0;
            if (!f64(result.number) || !u16(zone))
                return truncated();
            // The zone is signed: the bytes FF C4 become -60.
            result.timezoneMinutes = static_cast<std::int16_t>(zone);
            return result;
        }
        case 12: { // Long string
            std::uint32_t length = 0;
            if (!u32(length) || length > remaining())
                return truncated();
            // The length field is already behind the cursor, so the check above compared the
            // length with the text's own bytes only. The text has no terminator.
            result.text.assign(reinterpret_cast<const char*>(m_data.data() + m_offset), length);
            m_offset += length;
            return result;
        }
        default:
            return Error::make("unknown AMF0 type " + std::to_string(marker));
        }
    }

private:
    static Error truncated() { return Error::make("AMF0 data ends inside a value"); }

    // Name/value pairs up to the end marker (an empty name and type 9). Data
    // that ends cleanly between two properties is accepted as the end: some
    // writers leave the marker out of the last object.
    Result<void> properties(std::vector<AmfProperty>& out, int depth)
    {
        for (;;) {
            if (remaining() == 0)
                return {};
            std::string name;
            if (!string16(name))
                return truncated();
            // An empty name alone does not end the list. The bytes 00 00 09 do, while 00 00 before
            // any other marker is a property whose name is empty.
            if (name.empty() && remaining() >= 1 && m_data[m_offset] == 9) {
                ++m_offset;
                return {};
            }
            auto item = value(depth + 1);
            if (!item.ok())
                return item.error();
            out.push_back(AmfProperty { std::move(name), item.release_value() });
        }
    }

    bool u8(std::uint8_t& out)
    {
        if (remaining() < 1)
            return false;
        out = m_data[m_offset++];
        return true;
    }
    bool u16(std::uint16_t& out)
    {
        if (remaining() < 2)
            return false;
        out = static_cast<std::uint16_t>((m_data[m_offset] << 8) | m_data[m_offset + 1]);
        m_offset += 2;
        return true;
    }
    bool u32(std::uint32_t& out)
    {
        if (remaining() < 4)
            return false;
        out = (std::uint32_t(m_data[m_offset]) << 24) | (std::uint32_t(m_data[m_offset + 1]) << 16)
            | (std::uint32_t(m_data[m_offset + 2]) << 8) | std::uint32_t(m_data[m_offset + 3]);
        m_offset += 4;
        return true;
    }
    bool f64(double& out)
    {
        if (remaining() < 8)
            return false;
        // Built by shifting, so the host's byte order does not matter; 3F F0 and six zero bytes
        // give 1.0.
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | m_data[m_offset + i];
        m_offset += 8;
        out = std::bit_cast<double>(bits);
        return true;
    }
    bool string16(std::string& out)
    {
        std::uint16_t length = 0;
        if (!u16(length) || length > remaining())
            return false;
        out.assign(reinterpret_cast<const char*>(m_data.data() + m_offset), length);
        m_offset += length;
        return true;
    }

    std::span<const std::uint8_t> m_data;
    std::size_t m_offset;
};

}

// The offset goes in as the value's first byte and comes out as the byte after it. On failure it
// stays as it was. An offset equal to the size passes the check here and then fails in value() as
// truncated.
Result<AmfValue> readAmf0(std::span<const std::uint8_t> data, std::size_t& offset)
{
    if (offset > data.size())
        return Error::make("AMF0 offset past the data");
    AmfReader reader(data, offset);
    auto result = reader.value(0);
    if (result.ok())
        offset = reader.offset();
    return result;
}

Result<ScriptCall> readScriptCall(std::span<const std::uint8_t> body)
{
    std::size_t offset = 0;
    auto name = readAmf0(body, offset);
    if (!name.ok())
        return name.error();
    if (!name.value().isString())
        return Error::make("script data does not start with a name");
    ScriptCall call;
    call.name = std::move(name.value().text);
    // Arguments up to the end of the tag; a broken one ends the list but keeps
    // what came before it.
    while (offset < body.size()) {
        // Each value read takes at least its marker byte, so the offset grows on every pass and
        // the loop ends.
        auto argument = readAmf0(body, offset);
        if (!argument.ok())
            break;
        call.arguments.push_back(argument.release_value());
    }
    return call;
}

}
