#include <velmora/sound/AudioFormat.h>
#include <velmora/sound/Mixer.h>

#include <algorithm>

namespace velmora::sound {

void Mixer::add(std::shared_ptr<AudioSource> source)
{
    if (!source)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
            m_sources.push_back(std::move(source));
    }
    sourceOpened();
}

void Mixer::sourceOpened()
{
    std::lock_guard lock(m_onAddMutex);
    if (m_onAdd)
        m_onAdd();
}

void Mixer::setOnAdd(std::function<void()> onAdd)
{
    std::lock_guard lock(m_onAddMutex);
    m_onAdd = std::move(onAdd);
}

void Mixer::remove(const AudioSource* source)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_sources, [source](const auto& s) { return s.get() == source; });
}

bool Mixer::contains(const AudioSource* source) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_sources.begin(), m_sources.end(), [source](const auto& s) { return s.get() == source; });
}

void Mixer::stopAll()
{
    std::vector<std::shared_ptr<AudioSource>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_sources);
    }
    // The sources are destroyed here, outside the lock.
}

size_t Mixer::sourceCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sources.size();
}

bool Mixer::sounding() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_sources.begin(), m_sources.end(), [](const auto& source) { return !source->shut(); });
}

void Mixer::setVolume(float volume)
{
    std::lock_guard lock(m_mutex);
    m_volume = std::clamp(volume, 0.0f, 1.0f);
}

float Mixer::volume() const
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

void Mixer::mix(float* out, size_t frames)
{
    size_t const samples = frames * kOutputChannels;
    std::fill(out, out + samples, 0.0f);

    std::lock_guard lock(m_mutex);
    if (m_scratch.size() < samples)
        m_scratch.resize(samples);
    for (auto& source : m_sources) {
        // The cap keeps a source that reports too many frames from sending the loop past the
        // scratch data.
        size_t got = std::min(source->pull(m_scratch.data(), frames), frames);
        for (size_t i = 0; i < got * kOutputChannels; ++i)
            out[i] += m_scratch[i];
    }
    if (m_volume != 1.0f) {
        for (size_t i = 0; i < samples; ++i)
            out[i] *= m_volume;
    }
    // Tested after pulling, so a source that has just given its last samples leaves in this same
    // call.
    auto done = std::stable_partition(m_sources.begin(), m_sources.end(), [](const auto& s) { return !s->finished(); });
    m_sources.erase(done, m_sources.end());
}

}
