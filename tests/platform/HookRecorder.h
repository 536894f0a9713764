#pragma once
// Installs a message hook that records what it sees and consumes the messages
// a predicate picks; removes it again on destruction.

#include <velmora/platform/MessageHook.h>

#include <functional>
#include <vector>

namespace velmora::test {

class HookRecorder {
public:
    using Predicate = std::function<bool(const platform::Msg&)>;

    explicit HookRecorder(Predicate consume = {})
    {
        platform::InstallMessageHook([this, consume](platform::Msg& message, bool& handled) {
            m_seen.push_back(message);
            if (consume && consume(message))
                handled = true;
        });
    }
    ~HookRecorder() { platform::InstallMessageHook({}); }

    const std::vector<platform::Msg>& seen() const { return m_seen; }
    std::vector<platform::Msg> of(std::uint32_t message) const
    {
        std::vector<platform::Msg> found;
        for (const auto& m : m_seen) {
            if (m.message == message)
                found.push_back(m);
        }
        return found;
    }
    void clear() { m_seen.clear(); }

private:
    std::vector<platform::Msg> m_seen;
};

}
