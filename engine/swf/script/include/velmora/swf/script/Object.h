#pragma once
// Objects on the interpreter's heap. Every object belongs to one Heap, which
// frees the unreachable ones in collect(); values hold plain pointers.

#include <velmora/swf/script/ScriptHost.h>
#include <velmora/swf/script/Value.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::swf::script {

class Interpreter;
class Object;

enum PropertyFlags : std::uint8_t {
    DontEnum = 1,
    DontDelete = 2,
    ReadOnly = 4,
};

struct Property {
    std::string name;
    Value value;
    std::uint8_t flags { 0 };
    // addProperty: a getter (and maybe setter) instead of a value.
    Object* getter { nullptr };
    Object* setter { nullptr };
};

enum class ObjectKind : std::uint8_t { Plain, Function, Array, Clip, Boolean, Number, String, Date, Sound, XmlNode, SharedObject, TextField };

using NativeFunction = Value (*)(Interpreter&, Object* self, ValueList& args);

using ScopeChain = std::vector<Object*, MeteredAllocator<Object*>>;

using Code = std::shared_ptr<const std::vector<std::uint8_t>>;
using ConstantPool = std::shared_ptr<const std::vector<std::string>>;

// A function defined by DefineFunction or DefineFunction2.
struct ScriptFunction {
    Code code;
    std::size_t begin { 0 };
    std::size_t end { 0 };
    std::string name;
    // DefineFunction2 keeps parameters in registers (0: by name).
    std::vector<std::pair<std::uint8_t, std::string>, MeteredAllocator<std::pair<std::uint8_t, std::string>>> params;
    bool isFunction2 { false };
    std::uint8_t registerCount { 0 };
    std::uint16_t flags { 0 };
    ScopeChain scope; // the scope chain where it was defined
    ConstantPool constants;
    Clip* target { nullptr }; // the clip whose frame defined it
    std::uint8_t swfVersion { 0 };
};

// Object.watch: a function called with (name, old value, new value, user
// data) before the property is set; what it returns is what gets set.
struct Watcher {
    std::string name;
    Object* callback { nullptr };
    Value userData;
};

class Object {
public:
    // Charges its own size, and later its property names, to the current
    // memory meter (and may throw std::bad_alloc).
    Object(ObjectKind kind, Object* proto, bool caseSensitive);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectKind kind() const { return m_kind; }
    // A native constructor may make the object it is given one of its own
    // kind (a Date keeps its time value in `primitive`).
    void setKind(ObjectKind kind) { m_kind = kind; }
    Object* proto() const { return m_proto; }
    void setProto(Object* p) { m_proto = p; }

    // Own properties, in the order they were added.
    Property* find(std::string_view name);
    const std::vector<Property, MeteredAllocator<Property>>& properties() const { return m_props; }
    // Adds or replaces (keeping flags on replace unless `flags` given).
    Property& put(std::string_view name, Value value);
    Property& define(std::string_view name, Value value, std::uint8_t flags);
    bool remove(std::string_view name);
    std::size_t propertyCount() const { return m_props.size(); }

    // Function objects.
    NativeFunction native { nullptr };
    std::unique_ptr<ScriptFunction> script;
    bool isFunction() const { return m_kind == ObjectKind::Function; }

    // Arrays keep their elements here; "length" and indices map onto it.
    ValueList elements;
    // Boolean, Number and String wrappers; a Date's time value; a Sound's
    // linkage name.
    Value primitive;
    // Movie clip objects; null once the clip has gone.
    Clip* clip { nullptr };
    // Text field objects: the field, kept while the object lives.
    FieldRef field;
    // State that a built-in class keeps out of the script's sight (an XML
    // node's type, name, parent and children); marked like properties.
    std::vector<Value> internals;
    std::vector<Watcher> watchers;

    bool marked { false };

private:
    std::string key(std::string_view) const;
    // The bytes a property name takes outside its string objects (twice:
    // the property and the index hold it).
    static std::size_t nameBytes(std::size_t length) { return length > 15 ? 2 * (length + 1) : 0; }

    std::shared_ptr<MemoryMeter> m_meter;
    std::size_t m_nameBytes { 0 };
    ObjectKind m_kind;
    Object* m_proto;
    bool m_caseSensitive;
    std::vector<Property, MeteredAllocator<Property>> m_props;
    std::unordered_map<std::string, std::size_t, std::hash<std::string>, std::equal_to<>,
        MeteredAllocator<std::pair<const std::string, std::size_t>>>
        m_index;
};

class Heap {
public:
    explicit Heap(bool caseSensitive)
        : m_caseSensitive(caseSensitive)
    {
    }
    Object* make(ObjectKind, Object* proto);
    std::size_t size() const { return m_objects.size(); }
    bool caseSensitive() const { return m_caseSensitive; }

    // Frees every object not reachable from the marked roots. The caller
    // marks its roots with mark() first.
    void mark(Object*);
    void mark(const Value& v)
    {
        if (v.asObject())
            mark(v.asObject());
    }
    void sweep();

private:
    bool m_caseSensitive;
    std::vector<std::unique_ptr<Object>> m_objects;
    std::vector<Object*> m_gray;
};

}
