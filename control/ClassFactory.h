/*
 * Declares the reference-counted factory that makes controls; it lives on the heap and ends
 * through Release, as its constructor and destructor are private.
 */
#pragma once
// The factory of the Shockwave Flash control class, as DllGetClassObject
// hands it out.

#include "ModuleState.h"

#include <velmora/contract/ClassFactory.h>

#include <atomic>

namespace velmora::control {

class ClassFactory final : public com::IClassFactory {
public:
    static ClassFactory* create() { return new ClassFactory(); }

    com::HResult QueryInterface(std::string_view iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    com::HResult CreateInstance(std::string_view iid, void** out) override;

private:
    ClassFactory() = default;
    ~ClassFactory() = default;

    ModuleObject m_moduleObject;
    // The first reference belongs to the caller of create(), who must Release it after
    // QueryInterface has added its own.
    std::atomic<std::uint32_t> m_references { 1 };
};

}
