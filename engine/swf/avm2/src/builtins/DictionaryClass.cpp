// flash.utils.Dictionary: a dynamic object whose keys may be objects,
// compared by identity.

#include "Dictionary.h"
#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

Object* make(Vm& vm, ClassObject*)
{
    auto* d = vm.allocate<DictionaryObject>();
    d->kind = ObjectKind::Dictionary;
    return d;
}

}

void installDictionaryClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("flash.utils", "Dictionary", vm.objectClass, make, nullptr, false);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 1);
}

}
