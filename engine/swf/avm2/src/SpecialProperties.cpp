// Property access on objects whose properties are more than traits and a
// dynamic table: a ByteArray's bytes by index and a Dictionary's object
// keys. Each answers nullopt (or false) where the ordinary lookup applies.

#include "Vm.h"
#include "builtins/ByteArray.h"
#include "builtins/Dictionary.h"
#include "builtins/QName.h"
#include "builtins/Xml.h"

namespace velmora::swf::avm2 {

namespace {

// The index a name stands for ("3" as well as 3).
bool indexOf(const Name& n, std::uint32_t& out)
{
    if (n.isIndex) {
        out = n.index;
        return true;
    }
    if (!n.name || n.key || !n.matchesPublic())
        return false;
    return parseArrayIndex(n.name, out);
}

// Object keys of a Dictionary (not QNames, which name properties).
Object* dictionaryKey(const Name& n)
{
    return n.key && n.key->kind != ObjectKind::QName ? n.key : nullptr;
}

}

void Vm::qualifyByQName(Name& n, Object* qname)
{
    auto* q = static_cast<QNameObject*>(qname);
    n.name = q->localName;
    n.set = nullptr;
    n.ns = q->uri ? namespaceOf(NamespaceKind::Namespace, q->uri) : nullptr;
    if (q->uri && q->uri->utf8.empty())
        n.ns = publicNs();
}

std::optional<Value> Vm::getSpecialProperty(Object* o, const Name& n)
{
    std::uint32_t index;
    switch (o->kind) {
    case ObjectKind::Xml:
    case ObjectKind::XmlList:
        return xml::getFrom(*this, o, n);
    case ObjectKind::ByteArray: {
        auto* b = static_cast<ByteArrayObject*>(o);
        if (indexOf(n, index))
            return index < b->bytes.size() ? Value::integer(b->bytes[index]) : Value();
        return std::nullopt;
    }
    case ObjectKind::Dictionary: {
        auto* d = static_cast<DictionaryObject*>(o);
        if (Object* key = dictionaryKey(n)) {
            auto it = d->index.find(key);
            return it == d->index.end() ? Value() : d->entries[it->second].value;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool Vm::setSpecialProperty(Object* o, const Name& n, const Value& v)
{
    std::uint32_t index;
    switch (o->kind) {
    case ObjectKind::Xml:
    case ObjectKind::XmlList:
        xml::setOn(*this, o, n, v);
        return true;
    case ObjectKind::ByteArray: {
        auto* b = static_cast<ByteArrayObject*>(o);
        if (!indexOf(n, index))
            return false;
        if (index >= b->bytes.size())
            resizeByteArray(*this, b, std::size_t(index) + 1);
        b->bytes[index] = std::uint8_t(toInt32(v));
        return true;
    }
    case ObjectKind::Dictionary: {
        auto* d = static_cast<DictionaryObject*>(o);
        Object* key = dictionaryKey(n);
        if (!key)
            return false;
        auto it = d->index.find(key);
        if (it != d->index.end()) {
            d->entries[it->second].value = v;
        } else {
            charge(sizeof(DictionaryObject::Entry) + 32);
            d->index[key] = std::uint32_t(d->entries.size());
            d->entries.push_back({ key, v });
        }
        return true;
    }
    default:
        return false;
    }
}

std::optional<bool> Vm::deleteSpecialProperty(Object* o, const Name& n)
{
    if (o->kind == ObjectKind::Xml || o->kind == ObjectKind::XmlList)
        return xml::deleteFrom(*this, o, n);
    if (o->kind == ObjectKind::Dictionary) {
        auto* d = static_cast<DictionaryObject*>(o);
        Object* key = dictionaryKey(n);
        if (!key)
            return std::nullopt;
        auto it = d->index.find(key);
        if (it == d->index.end())
            return true;
        d->entries[it->second] = { nullptr, Value() };
        d->index.erase(it);
        return true;
    }
    if (o->kind == ObjectKind::ByteArray) {
        std::uint32_t index;
        if (indexOf(n, index))
            return false;
    }
    return std::nullopt;
}

std::optional<bool> Vm::hasSpecialProperty(Object* o, const Name& n)
{
    std::uint32_t index;
    if (o->kind == ObjectKind::Xml || o->kind == ObjectKind::XmlList)
        return xml::hasIn(*this, o, n);
    if (o->kind == ObjectKind::ByteArray && indexOf(n, index))
        return index < static_cast<ByteArrayObject*>(o)->bytes.size();
    if (o->kind == ObjectKind::Dictionary)
        if (Object* key = dictionaryKey(n))
            return static_cast<DictionaryObject*>(o)->index.count(key) != 0;
    return std::nullopt;
}

}
