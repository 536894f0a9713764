#pragma once
// The one class of the test class library.

#include <velmora/contract/Com.h>

namespace velmora::test {

inline constexpr const char* kTestClsid = "{5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1A77}";
inline constexpr std::string_view kIidAnswer = "{5A1E0C2B-7D44-4E1B-9C3A-0F6B2D8E1A78}";

class IAnswer : public com::IUnknown {
public:
    virtual int answer() = 0;

protected:
    ~IAnswer() = default;
};

}
