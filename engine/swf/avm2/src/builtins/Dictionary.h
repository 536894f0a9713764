#pragma once
// flash.utils.Dictionary's storage: values under object keys, by identity,
// in insertion order. Keys that are not objects live in the ordinary
// dynamic table, as on any object. Weak keys are held like strong ones.

#include "../Vm.h"

#include <unordered_map>
#include <vector>

namespace velmora::swf::avm2 {

struct DictionaryObject final : Object {
    struct Entry {
        Object* key;
        Value value;
    };
    std::vector<Entry> entries; // a removed entry keeps a null key
    std::unordered_map<Object*, std::uint32_t> index;
    void trace(Vm& vm) override
    {
        Object::trace(vm);
        for (auto& e : entries) {
            vm.mark(e.key);
            vm.mark(e.value);
        }
    }
    std::size_t size() const override { return sizeof(DictionaryObject) + entries.capacity() * sizeof(Entry); }
};

}
