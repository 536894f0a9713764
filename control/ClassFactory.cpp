#include "ClassFactory.h"

#include "FlashControl.h"

#include <QApplication>
#include <QThread>

namespace velmora::control {

com::HResult ClassFactory::QueryInterface(std::string_view iid, void** out)
{
    if (!out)
        return com::kPointer;
    *out = nullptr;
    if (com::SameGuid(iid, com::kIidUnknown) || com::SameGuid(iid, com::kIidClassFactory)) {
        AddRef();
        *out = static_cast<com::IClassFactory*>(this);
        return com::kOk;
    }
    return com::kNoInterface;
}

std::uint32_t ClassFactory::AddRef() { return ++m_references; }

std::uint32_t ClassFactory::Release()
{
    auto remaining = --m_references;
    if (remaining == 0)
        delete this;
    return remaining;
}

com::HResult ClassFactory::CreateInstance(std::string_view iid, void** out)
{
    if (!out)
        return com::kPointer;
    *out = nullptr;
    // The control is a widget: it can only be made where widgets live, on
    // the thread of a running QApplication. Creating it anywhere else would
    // abort the host instead of failing.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return com::kUnexpected;
    auto* control = new FlashControl();
    auto result = control->QueryInterface(iid, out);
    control->Release();
    return result;
}

}
