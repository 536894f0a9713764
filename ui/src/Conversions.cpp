/*
 * Converts text to numbers, numbers to bounded integers, and picks extensions out of file names.
 * TextToFloat walks the text once against a fixed grammar, copies what it accepts into an ASCII
 * buffer and lets strtod_l convert that buffer; StrToFloat builds on it and throws where it
 * returns nothing. RoundHalfEven and FloorToInt both end in ClampToInt, which holds the result
 * within 32 bits.
 */
#include <velmora/ui/Conversions.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace velmora::ui {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int ClampToInt(double value)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    // The limits are tested before the cast, because casting a double outside the range of int is
    // undefined. 3e9 gives 2147483647.
    if (value <= lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (value >= highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<int>(value);
}

}

std::optional<double> TextToFloat(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks are space characters alone; a tab at either end makes the text fail.
    while (i < n && text[i] == u' ')
        ++i;
    qsizetype end = n;
    while (end > i && text[end - 1] == u' ')
        --end;

    // Check the grammar by hand, then let the C locale convert
    // the ASCII text.
    std::string ascii;
    qsizetype p = i;
    if (p < end && (text[p] == u'+' || text[p] == u'-')) {
        if (text[p] == u'-')
            ascii += '-';
        ++p;
    }
    int digits = 0;
    while (p < end && IsDigit(text[p].unicode())) {
        ascii += static_cast<char>(text[p].unicode());
        ++p;
        ++digits;
    }
    if (p < end && text[p] == u'.') {
        ascii += '.';
        ++p;
        while (p < end && IsDigit(text[p].unicode())) {
            ascii += static_cast<char>(text[p].unicode());
            ++p;
            ++digits;
        }
    }
    // Digits on both sides of the full stop count together, so "5." and ".5" pass and "." fails.
    if (digits == 0)
        return std::nullopt;
    if (p < end && (text[p] == u'e' || text[p] == u'E')) {
        ascii += 'e';
        ++p;
        if (p < end && (text[p] == u'+' || text[p] == u'-')) {
            ascii += static_cast<char>(text[p].unicode());
            ++p;
        }
        int exponentDigits = 0;
        while (p < end && IsDigit(text[p].unicode())) {
            ascii += static_cast<char>(text[p].unicode());
            ++p;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    // Whatever the grammar did not consume rejects the text: "12abc" stops at the a. " -1.5e3 " is
    // used up and gives -1500.
    if (p != end)
        return std::nullopt;

    // The C locale's strtod: a full stop is the decimal point whatever the
    // user's locale. An underflow reads as (nearly) zero; a value beyond a
    // double's range reads as nothing.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* stop = nullptr;
    const double value = strtod_l(ascii.c_str(), &stop, cLocale);
    if (stop != ascii.c_str() + ascii.size() || std::isinf(value))
        return std::nullopt;
    return value;
}

double StrToFloat(const QString& text)
{
    if (auto value = TextToFloat(text))
        return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

int RoundHalfEven(double value)
{
    // nearbyint follows the default rounding mode, to nearest with ties to
    // even.
    return ClampToInt(std::nearbyint(value));
}

int FloorToInt(double value) { return ClampToInt(std::floor(value)); }

QString ExtractFileExt(const QString& fileName)
{
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        // Searching backwards, a slash met first means that any full stop belongs to a folder:
        // "/a.b/c" gives nothing, "clip.old.swf" gives ".swf".
        if (c == u'/')
            return {};
        if (c == u'.')
            return fileName.mid(i);
    }
    return {};
}

QString LowerAscii(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

}
