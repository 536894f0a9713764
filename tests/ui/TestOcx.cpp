// Small stand-ins for a control library, one behaviour each, for the
// registration paths the real library never takes.
//   VELMORA_TEST_OCX_NO_ENTRY: no DllRegisterServer at all
//   VELMORA_TEST_OCX_S_FALSE:  DllRegisterServer returns S_FALSE (1)
//   VELMORA_TEST_OCX_NOTHING:  DllRegisterServer returns S_OK but registers nothing

#include <velmora/contract/ClassFactory.h>

#if !defined(VELMORA_TEST_OCX_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) velmora::com::HResult DllRegisterServer()
{
#if defined(VELMORA_TEST_OCX_S_FALSE)
    return velmora::com::kFalse;
#else
    return velmora::com::kOk;
#endif
}
#endif

extern "C" __attribute__((visibility("default"))) int VelmoraTestOcxPresent() { return 1; }
