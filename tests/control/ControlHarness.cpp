/*
 * Loads the control library and drives it as an embedding program would. ControlLibrary::get()
 * opens the library once, each ControlInstance obtains a control through the class factory, and a
 * RecordingSink keeps the events it is sent. makeMovie() and writeFile() produce small movies that
 * putMovie() can load by name. Qt events are handled only while waitUntil() pumps them, so tests
 * wait through it for anything asynchronous.
 */
#include "ControlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <dlfcn.h>

namespace velmora::test {

const char* controlLibraryPath() { return VELMORA_CONTROL_LIBRARY; }

std::string corpusPath(const std::string& relative) { return std::string(VELMORA_CORPUS_DIR) + "/" + relative; }

ControlLibrary& ControlLibrary::get()
{
    // Loaded on first use and shared by the whole process. A failed load is reported once; later
    // calls get the same library without its functions.
    static ControlLibrary library = [] {
        ControlLibrary lib;
        // RTLD_NOW makes an unresolved function fail here and not in the middle of a test.
        lib.handle = dlopen(controlLibraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle) {
            ADD_FAILURE() << "dlopen: " << dlerror();
            return lib;
        }
        // A function the library lacks comes back as null without a test failure, so the
        // constructor below tests getClassObject before calling it.
        lib.getClassObject = reinterpret_cast<com::DllGetClassObjectFn>(dlsym(lib.handle, com::kDllGetClassObject));
        lib.registerServer = reinterpret_cast<com::DllRegisterServerFn>(dlsym(lib.handle, com::kDllRegisterServer));
        lib.unregisterServer = reinterpret_cast<com::DllUnregisterServerFn>(dlsym(lib.handle, com::kDllUnregisterServer));
        lib.canUnloadNow = reinterpret_cast<com::DllCanUnloadNowFn>(dlsym(lib.handle, com::kDllCanUnloadNow));
        return lib;
    }();
    return library;
}

ControlInstance::ControlInstance()
{
    auto& lib = ControlLibrary::get();
    if (!lib.getClassObject)
        return;
    void* factory = nullptr;
    if (lib.getClassObject(std::string(com::kClsidShockwaveFlash).c_str(), std::string(com::kIidClassFactory).c_str(), &factory) != com::kOk)
        return;
    auto* classFactory = static_cast<com::IClassFactory*>(factory);
    void* control = nullptr;
    if (classFactory->CreateInstance(com::kIidShockwaveFlash, &control) == com::kOk)
        m_control = static_cast<com::IShockwaveFlash*>(control);
    // Reached whether or not the creation worked; the control has a reference of its own.
    classFactory->Release();
}

ControlInstance::~ControlInstance()
{
    if (m_control) {
        // Disconnect the sink first, so that none is attached while the control is released.
        m_control->Advise(nullptr);
        m_control->Release();
    }
}

// Passes the reference on to the caller, who then has to release it; the destructor finds null and
// does nothing.
com::IShockwaveFlash* ControlInstance::take() { return std::exchange(m_control, nullptr); }

void RecordingSink::Invoke(com::FlashEvent event, std::span<const com::Variant> arguments)
{
    // The arguments are copied, as the span just views the caller's. The event is stored before
    // the callback runs, which can therefore find it in the list.
    events.push_back({ event, { arguments.begin(), arguments.end() } });
    if (onEvent)
        onEvent(events.back());
}

std::vector<std::int32_t> RecordingSink::readyStates() const
{
    std::vector<std::int32_t> states;
    for (auto& e : events) {
        if (e.event == com::FlashEvent::OnReadyStateChange && e.arguments.size() == 1)
            states.push_back(std::get<std::int32_t>(e.arguments[0]));
    }
    return states;
}

std::vector<std::pair<std::u16string, std::u16string>> RecordingSink::fsCommands() const
{
    std::vector<std::pair<std::u16string, std::u16string>> commands;
    for (auto& e : events) {
        if (e.event == com::FlashEvent::OnFSCommand && e.arguments.size() == 2)
            commands.emplace_back(std::get<com::WideString>(e.arguments[0]), std::get<com::WideString>(e.arguments[1]));
    }
    return commands;
}

// Goes through QString, which reads and writes the narrow text as UTF-8.
com::WideString wide(const std::string& text) { return QString::fromStdString(text).toStdU16String(); }

std::string narrow(const com::WideString& text) { return QString::fromStdU16String(text).toStdString(); }

std::int32_t intProperty(com::IShockwaveFlash* control, com::FlashProperty id)
{
    com::Variant value;
    EXPECT_EQ(control->GetProperty(id, &value), com::kOk);
    auto* number = std::get_if<std::int32_t>(&value);
    EXPECT_NE(number, nullptr);
    return number ? *number : -12345;
}

bool boolProperty(com::IShockwaveFlash* control, com::FlashProperty id)
{
    com::Variant value;
    EXPECT_EQ(control->GetProperty(id, &value), com::kOk);
    auto* flag = std::get_if<bool>(&value);
    EXPECT_NE(flag, nullptr);
    return flag && *flag;
}

com::WideString textProperty(com::IShockwaveFlash* control, com::FlashProperty id)
{
    com::Variant value;
    EXPECT_EQ(control->GetProperty(id, &value), com::kOk);
    auto* text = std::get_if<com::WideString>(&value);
    EXPECT_NE(text, nullptr);
    return text ? *text : com::WideString();
}

com::HResult putMovie(com::IShockwaveFlash* control, const std::string& name)
{
    return control->PutProperty(com::FlashProperty::Movie, com::Variant(wide(name)));
}

// Builds an uncompressed version 6 movie of empty frames. Sizes are in pixels and the background
// is 0xRRGGBB. The rectangle's fields are signed 16-bit numbers in twentieths of a pixel, so width
// and height can be at most 1638.
std::vector<std::uint8_t> makeMovie(int frames, int rate, std::uint32_t background, int width, int height)
{
    std::vector<std::uint8_t> body;
    auto u16 = [&](unsigned v) {
        body.push_back(static_cast<std::uint8_t>(v & 0xff));
        body.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // RECT with 16-bit fields: 5 + 4 * 16 = 69 bits in 9 bytes.
    std::uint64_t bits = 16;
    std::vector<std::uint32_t> fields { 0, static_cast<std::uint32_t>(width * 20), 0, static_cast<std::uint32_t>(height * 20) };
    std::vector<std::uint8_t> rect(9, 0);
    int used = 0;
    // Appends the lowest count bits of value, highest first, across byte borders. used is the
    // position in bits; the three bits left after the 69 stay zero as padding.
    auto put = [&](std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i, ++used) {
            if ((value >> i) & 1)
                rect[static_cast<std::size_t>(used / 8)] |= static_cast<std::uint8_t>(0x80 >> (used % 8));
        }
    };
    put(bits, 5);
    for (auto f : fields)
        put(f, 16);
    body.insert(body.end(), rect.begin(), rect.end());
    // The rate is 8.8 fixed point: 12 becomes 0x0C00, written as 00 0C.
    u16(static_cast<unsigned>(rate) << 8);
    u16(static_cast<unsigned>(frames));
    // A tag header holds the code above six bits of length: code 9 with three colour bytes is
    // 0x243.
    u16((9u << 6) | 3); // SetBackgroundColor
    body.push_back(static_cast<std::uint8_t>(background >> 16));
    body.push_back(static_cast<std::uint8_t>(background >> 8));
    body.push_back(static_cast<std::uint8_t>(background));
    for (int i = 0; i < frames; ++i)
        u16(1u << 6); // ShowFrame
    u16(0); // End
    std::vector<std::uint8_t> file { 'F', 'W', 'S', 6 };
    // Counts the whole file, including the eight bytes of signature, version and this length.
    std::uint32_t length = static_cast<std::uint32_t>(8 + body.size());
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::string writeFile(const QString& path, const std::vector<std::uint8_t>& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // The file is closed on return, so its bytes are written out before the caller opens it.
    return path.toStdString();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Look once more at the deadline, as the condition may have come true since the last
        // check.
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // deleteLater runs only from an event loop; tests have none.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short pause leaves time to other threads and keeps the loop from spinning.
        QThread::msleep(2);
    }
    return true;
}

}
