#pragma once
// AMF3, the value format of ActionScript 3's serialised data, for the
// values a shared object holds: undefined, null, booleans, numbers,
// strings, arrays and plain objects. Reading checks every length and
// reference; writing leaves out what cannot be written.

#include "../Vm.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::swf::avm2::amf3 {

// Appends `v`; false when it nests too deep.
bool write(Vm&, std::vector<std::uint8_t>& out, const Value& v);
void writeString(std::vector<std::uint8_t>& out, const std::string& s);

class Reader {
public:
    Reader(Vm& vm, const std::uint8_t* data, std::size_t size)
        : m_vm(vm)
        , m_data(data)
        , m_size(size)
    {
    }
    std::optional<Value> value(unsigned nesting = 0);
    std::optional<std::string> string();
    std::size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    std::optional<std::uint8_t> byte();

private:
    std::optional<std::uint32_t> u29();
    bool namedMembers(Value target, unsigned nesting);
    struct Traits {
        std::vector<std::string> sealed;
        bool dynamic { false };
    };
    Vm& m_vm;
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos { 0 };
    std::vector<std::string> m_strings;
    std::vector<Value> m_objects;
    std::vector<Traits> m_traits;
};

}
