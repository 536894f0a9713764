// flash.net.SharedObject: data that a movie keeps between its runs. The
// host decides where each name's file lives and which names are allowed;
// here the data object becomes a file and back:
//
//   u16 0x00BF, u32 big-endian length of the rest,
//   "TCSO" 00 04 00 00 00 00, u16 name length, name, u32 AMF version (3),
//   then per property: its name and value in AMF3, one zero byte.
//
// A file that does not read cleanly gives empty data.

#include "Amf3.h"
#include "Display.h"

namespace velmora::swf::avm2 {

namespace {

// Keeps named script data in files that the host reads and writes. getLocal hands out one object
// per name from ds.sharedObjects, filling a new one through decode, and flush sends the encoded
// properties back to the host. Saving happens on the script's flush or clear, and for the
// remaining objects in Runtime::flushSharedObjects. This limit of 102400 bytes applies to a whole
// encoded file when it is written.
constexpr std::size_t kMaxFileBytes = 100 * 1024;

// The native side of a SharedObject. The data value must be marked in trace, as the collector does
// not otherwise learn of this reference and could free the object while it is in use.
struct SharedObjectObject final : DispatcherObject {
    std::string name;
    Value data;
    void trace(Vm& vm) override
    {
        DispatcherObject::trace(vm);
        vm.mark(data);
    }
};

SharedObjectObject* self(Vm& vm, const Value& v)
{
    if (v.isObject())
        if (auto* so = dynamic_cast<SharedObjectObject*>(v.o))
            return so;
    vm.throwError(ErrorType::TypeError, 1034, "Type Coercion failed: cannot convert " + vm.describeForError(v) + " to flash.net.SharedObject.");
}

// Turns the dynamic properties of data into the complete file, or gives nullopt when one of the
// values cannot be written as AMF3. One such value gives up the whole file, so no partial data
// reaches the host.
std::optional<std::vector<std::uint8_t>> encode(Vm& vm, SharedObjectObject* so)
{
    std::vector<std::uint8_t> body { 'T', 'C', 'S', 'O', 0, 4, 0, 0, 0, 0 };
    body.push_back(std::uint8_t(so->name.size() >> 8));
    body.push_back(std::uint8_t(so->name.size()));
    body.insert(body.end(), so->name.begin(), so->name.end());
    body.insert(body.end(), { 0, 0, 0, 3 });
    if (so->data.isObject() && so->data.o->dyn)
        for (const auto& e : so->data.o->dyn->entries) {
            // Deleted entries can still sit in the list, so they are skipped here, as are
            // properties hidden from enumeration.
            if (e.deleted || !e.enumerable)
                continue;
            amf3::writeString(body, e.name->utf8);
            if (!amf3::write(vm, body, e.value))
                return std::nullopt;
            body.push_back(0);
        }
    // The length covers the body only, not these 6 leading bytes. A body of 300 bytes is written
    // as 00 00 01 2C.
    std::vector<std::uint8_t> file { 0x00, 0xBF };
    std::uint32_t length = std::uint32_t(body.size());
    for (int i = 3; i >= 0; --i)
        file.push_back(std::uint8_t(length >> (i * 8)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The file's properties onto `data`; false (data untouched) when damaged.
bool decode(Vm& vm, const std::vector<std::uint8_t>& file, Object* data)
{
    // The smallest size is 6 bytes of header, 10 of signature and 2 of name length. This check
    // makes the reads at offsets 16 and 17 below valid.
    if (file.size() < 6 + 10 + 2 || file[0] != 0x00 || file[1] != 0xBF)
        return false;
    if (std::string(file.begin() + 6, file.begin() + 10) != "TCSO")
        return false;
    std::size_t pos = 16;
    std::size_t nameLength = (std::size_t(file[pos]) << 8) | file[pos + 1];
    pos += 2 + nameLength;
    // For the name "ab", pos moves from 16 to 20 and the version's last byte is at 23. The stored
    // name is stepped over and not compared with the requested one.
    if (pos + 4 > file.size() || file[pos + 3] != 3)
        return false;
    pos += 4;
    amf3::Reader reader(vm, file.data() + pos, file.size() - pos);
    // Properties are gathered first and set only after the whole file has parsed, so damage near
    // the end does not leave half of them on data.
    std::vector<std::pair<std::string, Value>> properties;
    while (!reader.atEnd()) {
        auto name = reader.string();
        // Each read depends on the one before: a failed name or value leaves end empty, and the
        // check below rejects the file.
        auto value = name ? reader.value() : std::nullopt;
        auto end = value ? reader.byte() : std::nullopt;
        if (!end || *end != 0)
            return false;
        properties.emplace_back(*name, *value);
    }
    for (auto& [name, value] : properties)
        vm.setProperty(Value::object(data), vm.publicName(name), value);
    return true;
}

bool flush(Vm& vm, SharedObjectObject* so)
{
    auto bytes = encode(vm, so);
    if (!bytes || bytes->size() > kMaxFileBytes)
        return false;
    return vm.host().writeSharedObject(so->name, *bytes);
}

Value getLocal(Vm& vm, Value, Args args)
{
    std::string name = vm.toStdString(arg(args, 0));
    DisplayState& ds = displayState(vm);
    // A second call with the same name returns the same object, so its callers share unsaved
    // changes. The host's name check and the file read happen only the first time.
    if (auto it = ds.sharedObjects.find(name); it != ds.sharedObjects.end())
        return Value::object(it->second);
    if (!vm.host().sharedObjectNameValid(name))
        vm.throwError(ErrorType::Error, 2134, "Cannot create SharedObject.");
    ClassObject* cls = vm.builtinClass("flash.net::SharedObject");
    auto* so = static_cast<SharedObjectObject*>(vm.makeInstance(cls));
    so->name = name;
    Object* data = vm.newObject();
    so->data = Value::object(data);
    // Reading allows 16 times the write limit, 1638400 bytes. A missing, larger or damaged file
    // simply leaves the new data object empty, which is why decode's result is not used.
    if (auto bytes = vm.host().readSharedObject(name); bytes && bytes->size() <= 16 * kMaxFileBytes)
        decode(vm, *bytes, data);
    ds.sharedObjects[name] = so;
    return Value::object(so);
}

Object* factory(Vm& vm, ClassObject*) { return vm.allocate<SharedObjectObject>(); }

}

void installSharedObjectClass(Vm& vm)
{
    ClassObject* dispatcher = vm.builtinClass("flash.events::EventDispatcher");
    ClassObject* cls = vm.defineNativeClass("flash.net", "SharedObject", dispatcher, factory, nullptr, true);
    setInit(vm, cls, [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addMethod(cls, "getLocal", getLocal, 3);
    vm.addGetter(cls, "data", [](Vm& vm, Value v, Args) { return self(vm, v)->data; });
    vm.addGetter(cls, "size", [](Vm& vm, Value v, Args) {
        auto bytes = encode(vm, self(vm, v));
        // The size is that of the whole file, header and name included: with empty data and the
        // name "ab" it is 24. Each read encodes again, and data that cannot be encoded gives 0.
        return Value::integer(bytes ? std::int32_t(bytes->size()) : 0);
    });
    vm.addInstanceMethod(cls, "flush", [](Vm& vm, Value v, Args) -> Value {
        if (!flush(vm, self(vm, v)))
            vm.throwError(ErrorType::Error, 2130, "Unable to flush SharedObject.");
        return vm.str("flushed");
    }, 1);
    vm.addInstanceMethod(cls, "clear", [](Vm& vm, Value v, Args) {
        SharedObjectObject* so = self(vm, v);
        // A fresh object replaces the old one, so a reference to data that a script took earlier
        // no longer affects what is saved.
        so->data = Value::object(vm.newObject());
        flush(vm, so);
        return Value();
    }, 0);
    vm.addInstanceMethod(cls, "close", [](Vm&, Value, Args) { return Value(); }, 0);
    vm.addInstanceMethod(cls, "setProperty", [](Vm& vm, Value v, Args a) {
        SharedObjectObject* so = self(vm, v);
        vm.setProperty(so->data, vm.publicName(vm.toStdString(arg(a, 0))), arg(a, 1));
        return Value();
    }, 2);
}

void Runtime::flushSharedObjects()
{
    Vm& vm = *m_vm;
    vm.topLevel([&] {
        // Objects whose data has nothing live are passed over, so merely opening a name does not
        // write a file. A failed flush is ignored here and the loop goes on to the next object.
        for (auto& [name, so] : displayState(vm).sharedObjects)
            if (auto* s = dynamic_cast<SharedObjectObject*>(so); s && s->data.isObject() && s->data.o->dyn && s->data.o->dyn->live)
                flush(vm, s);
    });
}

}
