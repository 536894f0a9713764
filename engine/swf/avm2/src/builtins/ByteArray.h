#pragma once
// flash.utils.ByteArray's storage, shared with the domain-memory
// instructions (li8 ... sf64), which read and write the selected array.

#include "../Vm.h"

#include <cstdint>
#include <vector>

namespace velmora::swf::avm2 {

struct ByteArrayObject final : Object {
    std::vector<std::uint8_t> bytes;
    std::uint32_t position { 0 };
    bool littleEndian { false };
    std::uint8_t objectEncoding { 3 };
    std::size_t size() const override { return sizeof(ByteArrayObject) + bytes.capacity(); }
};

ByteArrayObject* newByteArray(Vm&);
// `value` as a ByteArray, or null.
inline ByteArrayObject* asByteArray(const Value& v)
{
    return v.isObject() && v.o->kind == ObjectKind::ByteArray ? static_cast<ByteArrayObject*>(v.o) : nullptr;
}
// Grows or shrinks the storage, charging the heap for the growth.
void resizeByteArray(Vm&, ByteArrayObject*, std::size_t length);

}
