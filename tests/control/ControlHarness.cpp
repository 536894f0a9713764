#include "ControlHarness.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <dlfcn.h>

namespace velmora::test {

const char* controlLibraryPath() { return VELMORA_CONTROL_LIBRARY; }

std::string corpusPath(const std::string& relative) { return std::string(VELMORA_CORPUS_DIR) + "/" + relative; }

ControlLibrary& ControlLibrary::get()
{
    static ControlLibrary library = [] {
        ControlLibrary lib;
        lib.handle = dlopen(controlLibraryPath(), RTLD_NOW | RTLD_LOCAL);
        if (!lib.handle) {
            ADD_FAILURE() << "dlopen: " << dlerror();
            return lib;
        }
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
    classFactory->Release();
}

ControlInstance::~ControlInstance()
{
    if (m_control) {
        m_control->Advise(nullptr);
        m_control->Release();
    }
}

com::IShockwaveFlash* ControlInstance::take() { return std::exchange(m_control, nullptr); }

void RecordingSink::Invoke(com::FlashEvent event, std::span<const com::Variant> arguments)
{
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

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}
