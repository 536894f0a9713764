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

enum PropertyFlags : std::uint16_t {
    DontEnum = 1,
    DontDelete = 2,
    ReadOnly = 4,
    // ASSetPropFlags also takes flags that hide a property from movies of
    // some versions: it exists, but a movie of such a version neither sees
    // nor enumerates it.
    OnlyFrom6 = 0x80,
    NotIn6 = 0x100,
    OnlyFrom7 = 0x400,
    OnlyFrom8 = 0x1000,
    OnlyFrom9 = 0x2000,
    OnlyFrom10 = 0x4000,
};

// The flags that hide a property from a movie of `swfVersion`.
constexpr std::uint16_t versionHiddenMask(std::uint8_t swfVersion)
{
    std::uint16_t mask = 0;
    if (swfVersion < 6)
        mask |= OnlyFrom6;
    if (swfVersion == 6)
        mask |= NotIn6;
    if (swfVersion < 7)
        mask |= OnlyFrom7;
    if (swfVersion < 8)
        mask |= OnlyFrom8;
    if (swfVersion < 9)
        mask |= OnlyFrom9;
    if (swfVersion < 10)
        mask |= OnlyFrom10;
    return mask;
}

struct Property {
    std::string name;
    Value value;
    std::uint16_t flags { 0 };
    // addProperty: a getter (and maybe setter) instead of a value.
    Object* getter { nullptr };
    Object* setter { nullptr };
};

// Super: what "super" names inside a method; its prototype is the one
// above the method's home, and it keeps (in `internals`) the this and the
// home of the call it came from.
enum class ObjectKind : std::uint8_t { Plain, Function, Array, Clip, Boolean, Number, String, Date, Sound, XmlNode, SharedObject, TextField, Super };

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
    Object(ObjectKind kind, Object* proto, bool caseSensitive, std::uint16_t hiddenMask = 0);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectKind kind() const { return m_kind; }
    // A native constructor may make the object it is given one of its own
    // kind (a Date keeps its time value in `primitive`).
    void setKind(ObjectKind kind) { m_kind = kind; }
    Object* proto() const { return m_proto; }
    void setProto(Object* p)
    {
        m_proto = p;
        m_protoOther = Value();
        m_protoOtherSet = false;
    }
    // "__proto__" may also hold a value that is no object (a script can
    // assign any); lookups then have no chain to follow.
    void setProtoValue(Value v)
    {
        m_proto = v.asObject();
        m_protoOtherSet = !m_proto;
        m_protoOther = m_proto ? Value() : std::move(v);
    }
    Value protoValue() const { return m_proto ? Value(m_proto) : m_protoOther; }
    // The link to the prototype reads as an own property "__proto__" with
    // flags of its own (hidden and permanent unless ASSetPropFlags says
    // otherwise); it is kept beside the stored properties, which list only
    // what scripts and built-ins put there.
    std::uint16_t protoFlags { DontEnum | DontDelete };
    bool protoVisible() const { return (m_proto || m_protoOtherSet) && !(protoFlags & m_hiddenMask); }
    static bool isProtoName(std::string_view name);

    // Own properties that the movie's version sees.
    Property* find(std::string_view name);
    // Own properties, also those hidden from this version (ASSetPropFlags).
    Property* findAny(std::string_view name);
    // False for a property that the movie's version does not see.
    bool visible(const Property& p) const { return !(p.flags & m_hiddenMask); }
    // Own properties, in the order they were added (hidden ones too: ask
    // visible()).
    const std::vector<Property, MeteredAllocator<Property>>& properties() const { return m_props; }
    // Adds or replaces (keeping flags on replace unless `flags` given). A
    // property hidden from this version is replaced by a plain one.
    Property& put(std::string_view name, Value value);
    Property& define(std::string_view name, Value value, std::uint16_t flags);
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
    // A function call's own variables (its activation object).
    bool activation { false };

private:
    std::string key(std::string_view) const;
    // The bytes a property name takes outside its string objects (twice:
    // the property and the index hold it).
    static std::size_t nameBytes(std::size_t length) { return length > 15 ? 2 * (length + 1) : 0; }

    std::shared_ptr<MemoryMeter> m_meter;
    std::size_t m_nameBytes { 0 };
    ObjectKind m_kind;
    Object* m_proto;
    Value m_protoOther;
    bool m_protoOtherSet { false };
    bool m_caseSensitive;
    std::uint16_t m_hiddenMask;
    std::vector<Property, MeteredAllocator<Property>> m_props;
    std::unordered_map<std::string, std::size_t, std::hash<std::string>, std::equal_to<>,
        MeteredAllocator<std::pair<const std::string, std::size_t>>>
        m_index;
};

class Heap {
public:
    explicit Heap(std::uint8_t swfVersion)
        : m_caseSensitive(swfVersion >= 7)
        , m_hiddenMask(versionHiddenMask(swfVersion))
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
    std::uint16_t m_hiddenMask;
    std::vector<std::unique_ptr<Object>> m_objects;
    std::vector<Object*> m_gray;
};

}
