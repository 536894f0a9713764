#pragma once
// The heap's cells: strings, namespaces, scopes and objects, and the traits
// that give a class's instances their fixed properties (slots by index,
// methods by dispatch index, getters and setters).

#include "Value.h"

#include <velmora/swf/avm2/Abc.h>
#include <velmora/swf/avm2/Verifier.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora::swf::avm2 {

struct ClassObject;
struct Scope;
struct AbcUnit;

struct Cell {
    virtual ~Cell() = default;
    // Marks the cells this one refers to (through Vm::mark).
    virtual void trace(Vm&) { }
    virtual std::size_t size() const { return sizeof(Cell); }
    bool marked { false };
};

struct String final : Cell {
    explicit String(std::string text);
    std::string utf8;
    bool ascii { true };
    // Interned strings stand for property names: equal names, one cell.
    bool interned { false };
    std::size_t size() const override { return sizeof(String) + utf8.size(); }
    // Length in UTF-16 code units, as scripts count.
    std::size_t length16() const;
    std::u16string utf16() const;
};

// A namespace: its kind and URI. Equal public-like namespaces are one
// object; each private namespace of a file is its own.
struct Ns {
    NamespaceKind kind { NamespaceKind::Namespace };
    String* uri { nullptr };
    // The public namespace and the built-in classes' AS3 namespace: names in
    // them reach dynamic properties and prototypes.
    bool publicLike { false };
};

using Args = std::span<const Value>;
using NativeFn = Value (*)(Vm&, Value self, Args args);

// A method: compiled code of an ABC file, or a native function.
struct Method {
    AbcUnit* unit { nullptr };
    std::uint32_t index { 0 };
    NativeFn native { nullptr };
    std::uint32_t length { 0 }; // declared parameters, for Function.length
    std::uint32_t required { 0 }; // a native method's arguments without defaults
    bool constructible { false }; // a native function `new` may call (the one new Function() makes)
    std::string name;
    // Verified on first call; the error is kept for later calls.
    std::unique_ptr<VerifiedCode> code;
    std::optional<std::string> verifyError;
    // The scope a class's or script's method runs in.
    Scope* scope { nullptr };
    // The slots of this method's activation object, made on first use.
    struct Traits* activationTraits { nullptr };
};

enum class BindingKind : std::uint8_t { None, Slot, Const, Method, Accessor, Class };

struct Binding {
    BindingKind kind { BindingKind::None };
    std::uint32_t slot { 0 }; // Slot, Const, Class: slot index; Method: dispatch index
    Method* getter { nullptr };
    Method* setter { nullptr };
};

struct SlotInfo {
    // The declared type for coercion on assignment (null: any).
    const AbcMultiname* type { nullptr };
    AbcUnit* unit { nullptr };
    Value initial;
    std::uint8_t coerce { 0 }; // a Coercion, resolved on first use
    ClassObject* typeClass { nullptr };
};

struct Traits {
    Traits* base { nullptr };
    std::unordered_map<std::uint64_t, Binding> bindings; // key: Ns* ^ String*
    std::vector<SlotInfo> slots;
    std::vector<Method*> methods; // dispatch table
    // Names in declaration order, for describing and enumerating.
    std::vector<std::pair<Ns*, String*>> names;
    static std::uint64_t key(const Ns* ns, const String* name)
    {
        return (std::uint64_t(reinterpret_cast<std::uintptr_t>(ns)) * 0x9E3779B97F4A7C15ull)
            ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(name));
    }
    const Binding* find(const Ns* ns, const String* name) const
    {
        auto it = bindings.find(key(ns, name));
        return it == bindings.end() ? nullptr : &it->second;
    }
};

// Properties added at run time to a dynamic object, in the order they came.
struct DynamicProperties {
    struct Entry {
        String* name;
        Value value;
        bool enumerable { true };
        bool deleted { false };
    };
    std::vector<Entry> entries;
    std::unordered_map<const String*, std::uint32_t> index;
    std::uint32_t live { 0 };

    Value* find(const String* name)
    {
        auto it = index.find(name);
        return it == index.end() ? nullptr : &entries[it->second].value;
    }
    Entry* entry(const String* name)
    {
        auto it = index.find(name);
        return it == index.end() ? nullptr : &entries[it->second];
    }
    void set(String* name, const Value& v, bool enumerable = true)
    {
        if (Value* existing = find(name)) {
            *existing = v;
            return;
        }
        index[name] = std::uint32_t(entries.size());
        entries.push_back({ name, v, enumerable, false });
        ++live;
    }
    bool remove(const String* name)
    {
        auto it = index.find(name);
        if (it == index.end())
            return false;
        entries[it->second].deleted = true;
        entries[it->second].value = Value();
        index.erase(it);
        --live;
        // Many holes: pack the table again.
        if (entries.size() > 32 && live < entries.size() / 2) {
            std::vector<Entry> kept;
            for (auto& e : entries)
                if (!e.deleted)
                    kept.push_back(e);
            entries = std::move(kept);
            index.clear();
            for (std::uint32_t k = 0; k < entries.size(); ++k)
                index[entries[k].name] = k;
        }
        return true;
    }
};

enum class ObjectKind : std::uint8_t { Plain, Function, Class, Array, Error, Activation, Global, Namespace, QName,
    Boxed, Catch, Date, RegExp, Vector, ByteArray, Dictionary, Proxy, Xml, XmlList, Other };

struct Object : Cell {
    ObjectKind kind { ObjectKind::Plain };
    bool dynamic { true };
    Traits* traits { nullptr };
    ClassObject* klass { nullptr };
    Object* proto { nullptr };
    std::vector<Value> slots;
    std::unique_ptr<DynamicProperties> dyn;

    DynamicProperties& dynamicProperties()
    {
        if (!dyn)
            dyn = std::make_unique<DynamicProperties>();
        return *dyn;
    }
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(Object) + slots.size() * sizeof(Value); }
};

// A scope chain link, captured by closures and classes.
struct Scope final : Cell {
    Scope* parent { nullptr };
    Value object;
    bool isWith { false };
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(Scope); }
};

struct FunctionObject final : Object {
    Method* method { nullptr };
    Scope* scope { nullptr };
    // A method taken from an object keeps that object as `this`.
    Value boundThis;
    bool bound { false };
    void trace(Vm&) override;
};

// Makes a native object for `new C()` of a native class (its instances'
// storage), before the constructor runs.
using NativeFactory = Object* (*)(Vm&, ClassObject*);
// What calling the class as a function does (int(x), String(x), ...).
using NativeCall = Value (*)(Vm&, ClassObject*, Args);

struct ClassObject final : Object {
    String* name { nullptr };
    Ns* ns { nullptr };
    ClassObject* base { nullptr };
    Traits* instanceTraits { nullptr };
    Object* prototype { nullptr };
    Method* init { nullptr };
    Scope* scope { nullptr }; // instance methods' outer scope
    NativeFactory factory { nullptr };
    NativeCall call { nullptr };
    std::vector<ClassObject*> interfaces;
    bool isInterface { false };
    bool sealedInstances { false };
    bool isFinal { false };
    // Math: `new` refuses it.
    bool notConstructible { false };
    // Vector.<T>: T (null for *).
    ClassObject* vectorElement { nullptr };
    // Instances of this class: slot values when constructed.
    void trace(Vm&) override;
    std::string qualifiedName() const;
};

struct ArrayObject final : Object {
    std::vector<Value> items;
    // Vectors share the storage: typed elements, maybe a fixed length.
    bool isVector { false };
    bool fixed { false };
    ClassObject* elementType { nullptr };
    void trace(Vm&) override;
    std::size_t size() const override { return sizeof(ArrayObject) + items.capacity() * sizeof(Value); }
};

struct NamespaceObject final : Object {
    Ns* ns { nullptr };
    String* prefix { nullptr };
    void trace(Vm&) override;
};

// Boolean, Number, String boxes made by `new Boolean(...)` and friends.
struct BoxedObject final : Object {
    Value value;
    void trace(Vm&) override;
};

}
