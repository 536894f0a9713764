// SharedObject.getLocal: data that a movie keeps between its runs, one file
// per name in the folder the host gives for this movie. The file is written
// whole to a temporary name and renamed over the old one, on flush() and
// when the movie closes; a file that does not read cleanly gives empty data.

#include "Services.h"
#include "SolFile.h"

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

// Names of letters, digits and _ - . / with no empty, "." or ".." part: the
// reference refuses ~%&\;:"',<>?# and spaces, and a name never leaves its folder.
bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/')
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            std::string part = name.substr(start, i - start);
            if (part.empty() || part == "." || part == "..")
                return false;
            start = i + 1;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || std::string_view("~%&\\;:\"',<>?# ").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path)
{
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec || size > 16 * kMaxFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`: a reader sees the old file or the new one whole.
bool writeAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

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
    return writeAtomically(path, *bytes) ? FlushResult::Written : FlushResult::Failed;
}

Value getLocal(Interpreter& in, Object*, Args& args)
{
    std::string name = in.toString(argAt(args, 0));
    if (args.empty() || !validName(name))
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
        if (auto bytes = readFile(path))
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
