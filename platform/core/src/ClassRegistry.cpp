/*
 * Keeps one small file per class id and turns an id into a live object. Registering, removing and
 * looking up all take the file name from EntryPath, so they agree on it whatever the letter case
 * of the id. Creation reads the entry afresh each time, loads the library it names, asks that
 * library for a class factory and lets the factory make the instance. Writers replace an entry by
 * renaming, and readers check again all that they read. The state kept in memory is the map of
 * loaded libraries, which a mutex guards.
 */
#include <velmora/platform/ClassRegistry.h>

#include <velmora/contract/ClassFactory.h>
#include <velmora/platform/DynamicLibrary.h>
#include <velmora/platform/Files.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

// An entry is one line: the library's absolute path. Anything longer than a
// path can be is not an entry we wrote.
constexpr std::size_t kMaxEntrySize = 4096;
constexpr const char* kEntrySuffix = ".library";

// A non-empty HOME wins; the password database is asked only without it.
std::filesystem::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir)
        return user->pw_dir;
    return {};
}

// The entry's file name: the id without braces, in upper case, so that ids that
// differ only in case share one entry.
std::optional<std::filesystem::path> EntryPath(std::string_view clsid)
{
    if (!IsWellFormedGuid(clsid))
        return std::nullopt;
    std::string name;
    // The check above let through only hex digits and dashes, so a to f are the only letters to
    // raise, and no path separator can reach the file name.
    for (char c : clsid.substr(1, clsid.size() - 2))
        name += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    return RegistrationStoreDir() / (name + kEntrySuffix);
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // A write may take only part of the text, so the loop goes on from `done`. An interrupted call
    // is repeated; a result of 0 counts as failure, or the loop might never end.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes `text` to a temporary file beside `target` and renames it over the
// target, so that a reader never sees half an entry.
bool ReplaceFileAtomically(const std::filesystem::path& target, const std::string& text)
{
    // The temporary file lies in the target's own folder because a rename is atomic only within
    // one file system. mkstemp writes the real name into `pattern`, which the rename and unlink
    // below use.
    std::string pattern = target.string() + ".XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // The data is flushed before the rename, so that the new name does not reach the disk ahead of
    // its contents.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    // close stands first in the expression so that it runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(pattern.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(pattern.c_str());
    return ok;
}

// The size is checked before the buffer is allocated. An empty file is refused too, which lets
// LookupClassLibrary call back() on the text.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
        return std::nullopt;
    auto size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > kMaxEntrySize)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(text.size())))
        return std::nullopt;
    return text;
}

// The libraries that CreateInstance has loaded. They stay loaded: instances
// made from them may live as long as the program.
LibraryHandle LoadForInstances(const std::filesystem::path& library)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, LibraryHandle> loaded;
    // The lock is held during the load as well, so two threads that want the same library load it
    // once.
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(library); it != loaded.end())
        return it->second;
    LibraryHandle handle = LoadLibrary(library);
    // A failure is not stored, so a later call tries the load again.
    if (handle)
        loaded.emplace(library, handle);
    return handle;
}

}

bool IsWellFormedGuid(std::string_view clsid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (clsid.size() != 38 || clsid.front() != '{' || clsid.back() != '}')
        return false;
    // Positions 0 and 37 are the braces. The groups of 8, 4, 4, 4 and 12 digits put the dashes at
    // 9, 14, 19 and 24.
    for (std::size_t i = 1; i < 37; ++i) {
        char c = clsid[i];
        bool dash = (i == 9 || i == 14 || i == 19 || i == 24);
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return false;
    }
    return true;
}

std::filesystem::path RegistrationStoreDir()
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data && std::filesystem::path(data).is_absolute())
        base = data;
    else
        base = HomeFolder() / ".local" / "share";
    return base / "velmora" / "classes";
}

com::HResult RegisterClassLibrary(std::string_view clsid, const std::filesystem::path& library)
{
    auto entry = EntryPath(clsid);
    if (!entry || !library.is_absolute() || !FileExists(library))
        return com::kInvalidArg;
    std::string text = library.lexically_normal().string();
    // These are the texts LookupClassLibrary would refuse. The longest path allowed is 4095 bytes,
    // which with its line feed makes exactly the 4096 that ReadSmallFile accepts.
    if (text.find('\n') != std::string::npos || text.find('\0') != std::string::npos || text.size() >= kMaxEntrySize)
        return com::kInvalidArg;
    std::error_code error;
    std::filesystem::create_directories(entry->parent_path(), error);
    if (error)
        return com::kRegistrationFailed;
    return ReplaceFileAtomically(*entry, text + '\n') ? com::kOk : com::kRegistrationFailed;
}

com::HResult UnregisterClassLibrary(std::string_view clsid)
{
    auto entry = EntryPath(clsid);
    if (!entry)
        return com::kInvalidArg;
    std::error_code error;
    // remove gives false without an error when the file was not there, which becomes kFalse.
    bool removed = std::filesystem::remove(*entry, error);
    if (error)
        return com::kRegistrationFailed;
    return removed ? com::kOk : com::kFalse;
}

std::optional<std::filesystem::path> LookupClassLibrary(std::string_view clsid)
{
    auto entry = EntryPath(clsid);
    if (!entry)
        return std::nullopt;
    auto text = ReadSmallFile(*entry);
    if (!text)
        return std::nullopt;
    // Exactly one line, ended by a line feed as written.
    if (text->back() != '\n')
        return std::nullopt;
    text->pop_back();
    if (text->empty() || text->find('\n') != std::string::npos || text->find('\0') != std::string::npos)
        return std::nullopt;
    std::filesystem::path library(*text);
    // Checked again because the file may have gone since it was registered.
    if (!library.is_absolute() || !FileExists(library))
        return std::nullopt;
    return library;
}

com::HResult CreateInstance(std::string_view clsid, std::string_view iid, void** out)
{
    if (!out)
        return com::kPointer;
    *out = nullptr;
    auto library = LookupClassLibrary(clsid);
    if (!library)
        return com::kClassNotRegistered;
    LibraryHandle handle = LoadForInstances(*library);
    if (!handle)
        return com::kFail;
    auto getClassObject = GetProc<com::DllGetClassObjectFn>(handle, com::kDllGetClassObject);
    if (!getClassObject)
        return com::kFail;

    // A string_view need not end in a null character, but the export takes C strings, so both ids
    // are copied first.
    std::string clsidText(clsid);
    std::string factoryIid(com::kIidClassFactory);
    void* factoryPointer = nullptr;
    com::HResult result = getClassObject(clsidText.c_str(), factoryIid.c_str(), &factoryPointer);
    if (com::Failed(result))
        return result;
    // A library may report success and still hand back no factory.
    if (!factoryPointer)
        return com::kFail;
    auto* factory = static_cast<com::IClassFactory*>(factoryPointer);
    result = factory->CreateInstance(iid, out);
    // The factory is needed for one call only and is released whether or not that call succeeded.
    factory->Release();
    // Clears whatever a failing factory may have left in *out.
    if (com::Failed(result))
        *out = nullptr;
    return result;
}

}
