#pragma once
// QName's storage: a namespace URI (null: any namespace) and a local name
// (null: any name, written "*").

#include "../Vm.h"

namespace velmora::swf::avm2 {

struct QNameObject final : Object {
    String* uri { nullptr };
    String* localName { nullptr };
    String* prefix { nullptr };
    void trace(Vm& vm) override
    {
        Object::trace(vm);
        vm.mark(uri);
        vm.mark(localName);
        vm.mark(prefix);
    }
};

}
