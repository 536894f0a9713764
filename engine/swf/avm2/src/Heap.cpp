// The heap: every cell is registered here and charged against the movie's
// memory budget. Collection is mark and sweep, run between runs of scripts
// (when no frame is on the interpreter's stack), from the global objects,
// the classes, the loaded files and the interned names.

#include "Vm.h"
#include "builtins/ByteArray.h"
#include "display/Display.h"

namespace velmora::swf::avm2 {

// Holds the text decoding and pointer tracing of script cells, and the collector that frees them.
// Each cell type's trace marks the cells it points to; collect marks from the roots, lets Vm::mark
// follow those traces, then deletes the cells left unmarked and recounts the bytes in use. Cells
// come in through registerCell, which charges them against the limit. collect does nothing while a
// call is running, so running code may hold bare cell pointers.
String::String(std::string text)
    : utf8(std::move(text))
{
    for (unsigned char c : utf8)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
}

// Text that is not ASCII is converted as a whole on each call, so this is costly inside a loop.
std::size_t String::length16() const
{
    if (ascii)
        return utf8.size();
    return utf16().size();
}

// Malformed bytes become U+FFFD one at a time, and decoding goes on at the next byte. A surrogate
// written as three bytes comes out as that one unit. The reserve is enough, since no sequence
// gives more units than it has bytes.
std::u16string String::utf16() const
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
            cp = char32_t((c & 0x1F) << 6 | (utf8[i + 1] & 0x3F));
            len = 2;
        } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
            cp = char32_t((c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F));
            len = 3;
        } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
            cp = char32_t((c & 0x07) << 18 | (utf8[i + 1] & 0x3F) << 12 | (utf8[i + 2] & 0x3F) << 6 | (utf8[i + 3] & 0x3F));
            len = 4;
        } else {
            cp = 0xFFFD;
        }
        i += len;
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving 0xD800 + 0x3D = 0xD83D
            // and 0xDC00 + 0x200 = 0xDE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

// A cell reachable only through a pointer that trace leaves out would be deleted while still in
// use. reinterpret_cast keeps the address as it is, so Cell must sit at the start of these types.
void Object::trace(Vm& vm)
{
    vm.mark(reinterpret_cast<Cell*>(klass));
    vm.mark(reinterpret_cast<Cell*>(proto));
    for (const Value& v : slots)
        vm.mark(v);
    if (dyn)
        for (const auto& e : dyn->entries) {
            vm.mark(reinterpret_cast<Cell*>(e.name));
            vm.mark(e.value);
        }
}

void Scope::trace(Vm& vm)
{
    vm.mark(reinterpret_cast<Cell*>(parent));
    vm.mark(object);
}

void FunctionObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(scope));
    vm.mark(boundThis);
}

void ClassObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(name));
    vm.mark(reinterpret_cast<Cell*>(base));
    vm.mark(reinterpret_cast<Cell*>(prototype));
    vm.mark(reinterpret_cast<Cell*>(scope));
    for (ClassObject* c : interfaces)
        vm.mark(reinterpret_cast<Cell*>(c));
    if (instanceTraits)
        for (const SlotInfo& s : instanceTraits->slots) {
            vm.mark(s.initial);
            vm.mark(reinterpret_cast<Cell*>(s.typeClass));
        }
    if (traits)
        for (const SlotInfo& s : traits->slots)
            vm.mark(reinterpret_cast<Cell*>(s.typeClass));
}

void ArrayObject::trace(Vm& vm)
{
    Object::trace(vm);
    for (const Value& v : items)
        vm.mark(v);
}

void NamespaceObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(reinterpret_cast<Cell*>(prefix));
}

void BoxedObject::trace(Vm& vm)
{
    Object::trace(vm);
    vm.mark(value);
}

// A class C in the namespace a.b gives "a.b::C"; a private namespace or an empty URI gives the
// bare name.
std::string ClassObject::qualifiedName() const
{
    std::string n = name ? name->utf8 : "";
    if (ns && ns->uri && !ns->uri->utf8.empty() && ns->kind != NamespaceKind::Private)
        return ns->uri->utf8 + "::" + n;
    return n;
}

// Listing comes before charging, so the cell stays in m_cells, and can be swept, even when charge
// throws.
void Vm::registerCell(Cell* cell, std::size_t bytes)
{
    m_cells.push_back(cell);
    charge(bytes);
}

void Vm::charge(std::size_t bytes)
{
    m_heapBytes += bytes;
    if (m_heapBytes > m_limits.maxHeapBytes) {
        // Out of budget: the allocation fails as the reference player's
        // does when memory runs out, with an error scripts may catch.
        m_heapBytes -= bytes;
        throw Abort { "Error #1000: The system is out of memory." };
    }
}

// The mark bit is set before queuing, so a cell is queued once and cycles end. The first call owns
// the work list and drains it; calls made from within a trace find m_markStack set and only add to
// it.
void Vm::mark(Cell* cell)
{
    if (!cell || cell->marked)
        return;
    cell->marked = true;
    if (m_markStack) {
        // Inside a trace: queued, so deep structures need no recursion.
        m_markStack->push_back(cell);
        return;
    }
    std::vector<Cell*> work { cell };
    m_markStack = &work;
    while (!work.empty()) {
        Cell* c = work.back();
        work.pop_back();
        c->trace(*this);
    }
    m_markStack = nullptr;
}

void Vm::collect()
{
    if (callDepth != 0)
        return;
    m_marking = true;
    auto root = [&](Cell* c) { mark(c); };
    root(m_builtinGlobal);
    for (auto& [name, s] : m_interned)
        root(s);
    for (auto& [name, cls] : classesByName)
        root(cls);
    for (auto& unit : m_units) {
        for (String* s : unit->strings)
            root(s);
        for (ClassObject* c : unit->classes)
            root(c);
        for (auto& s : unit->scripts)
            root(s.global);
        for (auto& [k, c] : unit->typeCache)
            root(c);
    }
    for (auto& m : m_methods)
        root(m->scope);
    for (auto& t : m_traits)
        for (const SlotInfo& s : t->slots)
            mark(s.initial);
    for (auto& [k, ns] : m_namespaces)
        root(ns->uri);
    for (auto& ns : m_privateNamespaces)
        root(ns->uri);
    for (std::size_t i = 0; i < stackTop; ++i)
        mark(stack[i]);
    for (Cell* extra : m_extraRoots)
        root(extra);
    root(domainMemory);
    if (display)
        display->mark();
    m_marking = false;
    std::size_t kept = 0;
    std::size_t bytes = 0;
    for (Cell* c : m_cells) {
        if (c->marked) {
            c->marked = false;
            m_cells[kept++] = c;
            bytes += c->size();
        } else {
            delete c;
        }
    }
    m_cells.resize(kept);
    m_heapBytes = bytes;
    m_lastCollect = bytes;
}

}
