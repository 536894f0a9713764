#pragma once
// Small helpers the built-in classes share.

#include "../Vm.h"

namespace velmora::swf::avm2 {

inline Value arg(Args args, std::size_t i)
{
    return i < args.size() ? args[i] : Value();
}

// `this` as the object a native method of `cls` needs, or TypeError.
template<typename T>
T* thisAs(Vm& vm, const Value& self, ObjectKind kind, const char* method)
{
    if (!self.isObject() || self.o->kind != kind)
        vm.throwError(ErrorType::TypeError, 1034, std::string("Type Coercion failed: cannot convert ")
                + vm.describeForError(self) + " in " + method + ".");
    return static_cast<T*>(self.o);
}

// A native instance slot (with its initial value) on a native class.
inline std::uint32_t addInstanceSlot(Vm& vm, ClassObject* cls, const std::string& name, const Value& initial)
{
    Traits* t = cls->instanceTraits;
    Binding b;
    b.kind = BindingKind::Slot;
    b.slot = std::uint32_t(t->slots.size());
    SlotInfo info;
    info.initial = initial;
    t->slots.push_back(info);
    t->bindings[Traits::key(vm.publicNs(), vm.intern(name))] = b;
    t->names.emplace_back(vm.publicNs(), vm.intern(name));
    return b.slot;
}

inline void setInit(Vm& vm, ClassObject* cls, NativeFn fn, std::uint32_t length)
{
    cls->init = vm.newNativeMethod(cls->name->utf8, fn, length);
}

}

namespace velmora::swf::avm2 {

// UTF-16 back to the UTF-8 that strings keep (a lone surrogate is kept as
// its own three bytes).
inline std::string toUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}
