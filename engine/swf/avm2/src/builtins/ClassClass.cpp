// Class: the type of every class object; its `prototype`.

#include "Helpers.h"

namespace velmora::swf::avm2 {

namespace {

Value prototypeGetter(Vm&, Value self, Args)
{
    if (self.isObject() && self.o->kind == ObjectKind::Class)
        return Value::object(static_cast<ClassObject*>(self.o)->prototype);
    return Value();
}

}

void installClassClass(Vm& vm)
{
    ClassObject* cls = vm.defineNativeClass("", "Class", vm.objectClass, nullptr, nullptr, true);
    vm.classClass = cls;
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    Method* getter = vm.newNativeMethod("prototype", prototypeGetter, 0);
    Binding b;
    b.kind = BindingKind::Accessor;
    b.getter = getter;
    cls->instanceTraits->bindings[Traits::key(vm.publicNs(), vm.intern("prototype"))] = b;
    // Every class made so far gets the class traits it should have had.
    for (auto& [name, c] : vm.classesByName) {
        Traits* statics = c->traits;
        for (auto& [key, binding] : cls->instanceTraits->bindings)
            statics->bindings.emplace(key, binding);
    }
}

}
