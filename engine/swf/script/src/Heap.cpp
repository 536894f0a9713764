#include <velmora/swf/script/Object.h>

#include <algorithm>
#include <cctype>

namespace velmora::swf::script {

Object::Object(ObjectKind kind, Object* proto, bool caseSensitive, std::uint16_t hiddenMask)
    : m_meter(MemoryMeter::current())
    , m_kind(kind)
    , m_proto(proto)
    , m_caseSensitive(caseSensitive)
    , m_hiddenMask(hiddenMask)
{
    if (m_meter)
        m_meter->charge(sizeof(Object));
}

Object::~Object()
{
    if (m_meter)
        m_meter->release(sizeof(Object) + m_nameBytes);
}

// Names of version 6 and older movies match without regard to the case of
// ASCII letters only: folded here by hand, since the C library's tolower
// follows the process's locale (which the desktop sets) and is a call per
// character on the path of every property lookup.
std::string Object::key(std::string_view name) const
{
    std::string k(name);
    if (!m_caseSensitive)
        for (auto& c : k)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
    return k;
}

Property* Object::findAny(std::string_view name)
{
    auto it = m_index.find(key(name));
    return it == m_index.end() ? nullptr : &m_props[it->second];
}

Property* Object::find(std::string_view name)
{
    Property* p = findAny(name);
    return p && visible(*p) ? p : nullptr;
}

Property& Object::put(std::string_view name, Value value)
{
    if (Property* p = findAny(name)) {
        // A movie of version 6 writes through to a property kept for
        // version 7 and later without seeing it; otherwise a hidden
        // property gives way to a new one.
        if (!visible(*p) && !(m_hiddenMask & NotIn6 && p->flags & OnlyFrom7)) {
            p->flags = 0;
            p->getter = p->setter = nullptr;
        }
        p->value = std::move(value);
        return *p;
    }
    return define(name, std::move(value), 0);
}

Property& Object::define(std::string_view name, Value value, std::uint16_t flags)
{
    auto k = key(name);
    auto it = m_index.find(k);
    if (it != m_index.end()) {
        Property& p = m_props[it->second];
        p.value = std::move(value);
        p.flags = flags;
        p.getter = p.setter = nullptr;
        return p;
    }
    std::size_t bytes = nameBytes(name.size());
    if (m_meter && bytes)
        m_meter->charge(bytes);
    try {
        m_props.push_back(Property { std::string(name), std::move(value), flags, nullptr, nullptr });
        try {
            m_index.emplace(std::move(k), m_props.size() - 1);
        } catch (...) {
            m_props.pop_back();
            throw;
        }
    } catch (...) {
        if (m_meter)
            m_meter->release(bytes);
        throw;
    }
    m_nameBytes += bytes;
    return m_props.back();
}

bool Object::isProtoName(std::string_view name)
{
    constexpr std::string_view proto = "__proto__";
    if (name.size() != proto.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != proto[i])
            return false;
    return true;
}

bool Object::remove(std::string_view name)
{
    // Deleting the prototype link (once ASSetPropFlags let it go) cuts the
    // object off its chain.
    if ((m_caseSensitive ? name == "__proto__" : isProtoName(name)) && !findAny(name)) {
        if (!protoVisible() || (protoFlags & DontDelete))
            return false;
        setProto(nullptr);
        return true;
    }
    auto it = m_index.find(key(name));
    if (it == m_index.end() || (m_props[it->second].flags & DontDelete) || !visible(m_props[it->second]))
        return false;
    std::size_t at = it->second;
    std::size_t bytes = nameBytes(m_props[at].name.size());
    m_nameBytes -= bytes;
    if (m_meter)
        m_meter->release(bytes);
    m_props.erase(m_props.begin() + static_cast<std::ptrdiff_t>(at));
    m_index.erase(it);
    for (auto& [k, i] : m_index)
        if (i > at)
            --i;
    return true;
}

Object* Heap::make(ObjectKind kind, Object* proto)
{
    m_objects.push_back(std::make_unique<Object>(kind, proto, m_caseSensitive, m_hiddenMask));
    return m_objects.back().get();
}

void Heap::mark(Object* root)
{
    if (!root || root->marked)
        return;
    // Marking on entry to the list, not on leaving it, queues an object once at most and lets
    // loops end.
    root->marked = true;
    m_gray.push_back(root);
    // An explicit work list: a long prototype or property chain must not
    // recurse on the native stack.
    while (!m_gray.empty()) {
        Object* o = m_gray.back();
        m_gray.pop_back();
        auto visit = [this](Object* p) {
            if (p && !p->marked) {
                p->marked = true;
                m_gray.push_back(p);
            }
        };
        visit(o->proto());
        for (const auto& p : o->properties()) {
            visit(p.value.asObject());
            visit(p.getter);
            visit(p.setter);
        }
        for (const auto& v : o->elements)
            visit(v.asObject());
        visit(o->primitive.asObject());
        for (const auto& v : o->internals)
            visit(v.asObject());
        for (const auto& w : o->watchers) {
            visit(w.callback);
            visit(w.userData.asObject());
        }
        if (o->script)
            for (Object* s : o->script->scope)
                visit(s);
    }
}

void Heap::sweep()
{
    auto live = std::partition(m_objects.begin(), m_objects.end(), [](const auto& o) { return o->marked; });
    m_objects.erase(live, m_objects.end());
    for (auto& o : m_objects)
        o->marked = false;
}

}
