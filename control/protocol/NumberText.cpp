#include <velmora/control/NumberText.h>

#include <charconv>
#include <cmath>

namespace velmora::control {

std::string formatSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return "0.0";
    // to_chars ignores the process locale, unlike printf, so a German or
    // French desktop still gets a full stop.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 3);
    if (error != std::errc())
        return "0.0";
    std::string text(buffer, end);
    while (text.size() > 1 && text.back() == '0' && text[text.size() - 2] != '.')
        text.pop_back();
    if (text == "-0.0")
        text = "0.0";
    return text;
}

}
