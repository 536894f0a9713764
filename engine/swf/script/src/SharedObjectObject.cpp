// SharedObject.getLocal: data that a movie keeps between its runs, one file
// per name in the folder the host gives for this movie. The file is written
// whole to a temporary name and renamed over the old one, on flush() and
// when the movie closes; a file that does not read cleanly gives empty data.

#include "Services.h"
#include "SolFile.h"

#include <velmora/swf/script/SharedObjectFiles.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace velmora::swf::script {

namespace {

using Args = ValueList;
namespace fs = std::filesystem;

// What one shared object may hold on disk, as the reference player allows a
// local movie by default.
constexpr std::size_t kMaxFileBytes = 100 * 1024;

// Slots: the name, the file path ("" when kept in memory only).
enum : std::size_t { SlotName, SlotPath, SlotCount };

bool isSharedObject(Object* o) { return o && o->kind() == ObjectKind::SharedObject && o->internals.size() == SlotCount; }

Object* dataOf(Interpreter& in, Object* so) { return in.getMember(Value(so), "data").asObject(); }

bool hasData(Object* data)
{
    if (!data)
        return false;
    for (const auto& p : data->properties())
        if (!(p.flags & DontEnum))
            return true;
    return false;
}

enum class FlushResult { Written, Failed };

FlushResult flush(Interpreter& in, Object* so)
{
    const std::string& path = so->internals[SlotPath].asString();
    Object* data = dataOf(in, so);
    if (path.empty())
        return FlushResult::Written;
    if (!hasData(data)) {
        std::error_code ec;
        fs::remove(path, ec);
        return FlushResult::Written;
    }
    auto bytes = writeSol(in, so->internals[SlotName].asString(), data);
    if (!bytes || bytes->size() > kMaxFileBytes)
        return FlushResult::Failed;
    return writeFileAtomically(path, *bytes) ? FlushResult::Written : FlushResult::Failed;
}

Value getLocal(Interpreter& in, Object*, Args& args)
{
    std::string name = in.toString(argAt(args, 0));
    if (args.empty() || !validSharedObjectName(name))
        return Value::null();
    Services& s = in.services();
    if (auto it = s.sharedObjects.find(name); it != s.sharedObjects.end())
        return it->second;
    std::string folder = in.host().sharedObjectFolder();
    std::string path = folder.empty() ? std::string() : (fs::path(folder) / (name + ".sol")).string();

    Value cls = in.getMember(Value(in.global()), "SharedObject");
    Object* so = in.newObject();
    so->setProto(in.getMember(cls, "prototype").asObject());
    so->setKind(ObjectKind::SharedObject);
    so->internals = { Value(name), Value(path) };
    Object* data = in.newObject();
    so->define("data", data, DontDelete);
    if (!path.empty())
        if (auto bytes = readSharedObjectFile(path, 16 * kMaxFileBytes))
            readSol(in, *bytes, data);
    s.sharedObjects.emplace(name, so);
    return so;
}

Value flushMethod(Interpreter& in, Object* self, Args&)
{
    if (!isSharedObject(self))
        return Value();
    return flush(in, self) == FlushResult::Written;
}

Value getSize(Interpreter& in, Object* self, Args&)
{
    if (!isSharedObject(self))
        return Value();
    Object* data = dataOf(in, self);
    if (!hasData(data))
        return 0;
    auto bytes = writeSol(in, self->internals[SlotName].asString(), data);
    return bytes ? static_cast<double>(bytes->size()) : 0.0;
}

Value clear(Interpreter& in, Object* self, Args&)
{
    if (!isSharedObject(self))
        return Value();
    self->define("data", in.newObject(), DontDelete);
    const std::string& path = self->internals[SlotPath].asString();
    if (!path.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
    }
    return Value();
}

Value nothing(Interpreter&, Object*, Args&) { return Value(); }

Value constructor(Interpreter&, Object*, Args&) { return Value(); }

}

void flushSharedObjects(Interpreter& in, Services& s)
{
    for (auto& [name, so] : s.sharedObjects)
        flush(in, so);
}

void installSharedObject(Interpreter& in)
{
    Object* cls = defineClass(in, in.global(), "SharedObject", constructor);
    Object* proto = in.getMember(Value(cls), "prototype").asObject();
    defineMethod(in, cls, "getLocal", getLocal);
    defineMethod(in, cls, "getRemote", nothing);
    defineMethod(in, proto, "flush", flushMethod);
    defineMethod(in, proto, "getSize", getSize);
    defineMethod(in, proto, "clear", clear);
    defineMethod(in, proto, "close", nothing);
    defineMethod(in, proto, "connect", nothing);
    defineMethod(in, proto, "send", nothing);
    defineMethod(in, proto, "setFps", nothing);
}

}
