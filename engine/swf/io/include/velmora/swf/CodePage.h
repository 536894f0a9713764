#pragma once
// Text in movies of SWF 5 and earlier is in the code page of the system
// that plays them, not UTF-8: a movie made on a Chinese Windows stores Big5
// or GBK bytes. The player reads such text in the code page of its locale
// (zh_TW/zh_HK: CP950, zh_CN/zh_SG: GBK, ja: CP932, ko: CP949, otherwise
// Windows-1252); the environment variable VELMORA_SWF5_CODEPAGE names
// another (any name iconv knows, e.g. "BIG5", "GBK", "UTF-8").

#include <memory>
#include <string>
#include <string_view>

namespace velmora::swf {

// The code page for old movies: VELMORA_SWF5_CODEPAGE, else the one of the
// locale in LC_ALL, LC_CTYPE or LANG.
std::string legacyCodePage();
// The code page a locale name ("zh_TW.UTF-8") implies.
std::string codePageForLocale(std::string_view locale);

class LegacyText {
public:
    explicit LegacyText(const std::string& codePage = legacyCodePage());
    ~LegacyText();
    LegacyText(const LegacyText&) = delete;
    LegacyText& operator=(const LegacyText&) = delete;

    // UTF-8 of the bytes; ASCII passes unchanged, bytes that do not
    // convert become U+FFFD. An unknown code page reads as Windows-1252.
    std::string toUtf8(std::string_view) const;
    const std::string& codePage() const { return m_codePage; }

private:
    struct Converter;
    std::string m_codePage;
    std::unique_ptr<Converter> m_converter;
};

}
