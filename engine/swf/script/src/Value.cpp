/*
 * Converts numbers to and from text and to 32-bit integers, and counts string storage against a
 * memory meter. A Scope makes a meter current for its thread, and makeString charges that meter
 * before it allocates, then hands the meter and the byte count to the new cell. Printing in other
 * radixes goes through toInt32, and falls back to numberToString for radix 10 and for input it
 * can't handle. Reading text gives NaN unless the whole trimmed string is a number.
 */
#include <velmora/swf/script/Value.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora::swf::script {

namespace {

// Each thread has its own meter, null at first. The reference lets Scope replace it in place.
std::shared_ptr<MemoryMeter>& currentMeter()
{
    thread_local std::shared_ptr<MemoryMeter> meter;
    return meter;
}

}

const std::shared_ptr<MemoryMeter>& MemoryMeter::current()
{
    return currentMeter();
}

// The previous meter is kept for the destructor to put back, so scopes nest and must end in
// reverse order on the thread that opened them. A null meter turns charging off inside the scope.
MemoryMeter::Scope::Scope(const std::shared_ptr<MemoryMeter>& meter)
    : m_previous(std::exchange(currentMeter(), meter))
{
}

MemoryMeter::Scope::~Scope()
{
    currentMeter() = std::move(m_previous);
}

std::shared_ptr<const Value::StringCell> Value::makeString(std::string s)
{
    const auto& meter = MemoryMeter::current();
    // The cell with its shared count, and the characters unless they fit
    // inside the string object itself.
    std::size_t bytes = sizeof(StringCell) + 2 * sizeof(void*) + (s.capacity() > 15 ? s.capacity() + 1 : 0);
    // Outside the try block, so a charge that throws isn't released below.
    if (meter)
        meter->charge(bytes);
    try {
        return std::make_shared<const StringCell>(std::move(s), meter, meter ? bytes : 0);
    } catch (...) {
        if (meter)
            meter->release(bytes);
        throw;
    }
}

std::string numberToString(double n)
{
    if (std::isnan(n))
        return "NaN";
    if (std::isinf(n))
        return n > 0 ? "Infinity" : "-Infinity";
    // Catches negative zero too, which would print as "-0".
    if (n == 0)
        return "0";
    if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", n);
        return buffer;
    }
    // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", n);
    std::string text = buffer;
    // "%g" pads the exponent to two digits; the player writes it bare.
    auto e = text.find('e');
    // For example, 1e-07 becomes 1e-7; the loop leaves at least one digit.
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        char sign = text[e + 1];
        std::string digits = text.substr(e + 2);
        while (digits.size() > 1 && digits[0] == '0')
            digits.erase(0, 1);
        text = mantissa + "e" + sign + digits;
    }
    return text;
}

std::string numberToStringRadix(double n, int radix)
{
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(n))
        return numberToString(n);
    std::int32_t i = toInt32(n);
    bool negative = i < 0;
    // Negated in 64 bits because the lowest 32-bit integer has no positive counterpart in 32 bits.
    std::uint64_t u = negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(i)) : static_cast<std::uint64_t>(i);
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[u % static_cast<unsigned>(radix)]);
        u /= static_cast<unsigned>(radix);
    } while (u);
    return negative ? "-" + digits : digits;
}

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}

double stringToNumber(const std::string& s, std::uint8_t swfVersion)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isSpace(s[begin]))
        ++begin;
    while (end > begin && isSpace(s[end - 1]))
        --end;
    if (begin == end)
        return NAN;
    std::string t = s.substr(begin, end - begin);
    bool negative = false;
    std::size_t p = 0;
    // Signed hex needs version 6: "-0x10" is -16 there and NaN before. Unsigned hex is read in
    // every version.
    if (t.size() > 2 && (t[0] == '-' || t[0] == '+') && t[1] == '0' && (t[2] == 'x' || t[2] == 'X')) {
        if (swfVersion < 6)
            return NAN;
        negative = t[0] == '-';
        p = 1;
    }
    if (t.size() > p + 2 && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
        double value = 0;
        for (std::size_t i = p + 2; i < t.size(); ++i) {
            char c = t[i];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0)
                return NAN;
            value = value * 16 + d;
        }
        return negative ? -value : value;
    }
    if (t == "Infinity" || t == "+Infinity")
        return INFINITY;
    if (t == "-Infinity")
        return -INFINITY;
    // Only decimal forms: strtod would also take "inf", "nan" and hex floats.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return NAN;
    char* stop = nullptr;
    double value = std::strtod(t.c_str(), &stop);
    // Text such as "1-2" passes the character check, but strtod stops early, so it is NaN.
    if (stop != t.c_str() + t.size())
        return NAN;
    return value;
}

std::int32_t toInt32(double n)
{
    if (!std::isfinite(n))
        return 0;
    double t = std::trunc(n);
    double m = std::fmod(t, 4294967296.0);
    // fmod keeps the sign, and converting a negative double to unsigned is undefined. Here -1
    // becomes 4294967295, which the last cast turns back into -1.
    if (m < 0)
        m += 4294967296.0;
    auto u = static_cast<std::uint32_t>(m);
    return static_cast<std::int32_t>(u);
}

}
