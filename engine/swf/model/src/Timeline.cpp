/*
 * Finds frames by label and turns a sound rate code into hertz.
 */
#include <velmora/swf/Sound.h>
#include <velmora/swf/Timeline.h>

#include <algorithm>
#include <cctype>

namespace velmora::swf {

std::optional<std::size_t> Timeline::findLabel(const std::string& label) const
{
    // The exact pass covers all frames before the loose one starts, so "Intro" in frame 8 beats
    // "intro" in frame 2 when "Intro" is asked for.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (const auto& name : frames[i].labels)
            if (name == label)
                return i;
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
            // std::tolower is undefined for negative char values, hence the casts.
            return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
        });
    };
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (const auto& name : frames[i].labels)
            if (same(name, label))
                return i;
    return std::nullopt;
}

std::uint32_t soundRateHz(std::uint8_t rateCode)
{
    // Just the low two bits count, so code 6 is read as 2.
    switch (rateCode & 3) {
    case 0:
        return 5512;
    case 1:
        return 11025;
    case 2:
        return 22050;
    default:
        return 44100;
    }
}

}
