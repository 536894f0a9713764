/*
 * Picks a code page from the environment and converts old movie text from it to UTF-8 with iconv.
 * legacyCodePage() supplies the default name for the LegacyText constructor, which opens one
 * descriptor that toUtf8() reuses until the destructor closes it. toUtf8() is const yet changes
 * the descriptor's state, so conversions on one object take turns under the lock.
 */
#include <velmora/swf/CodePage.h>

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace velmora::swf {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A variable set to nothing counts as unset, so an empty LC_ALL still lets LC_CTYPE or LANG
// decide.
const char* environment(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

}

std::string codePageForLocale(std::string_view locale)
{
    std::string l = lower(locale);
    // These prefixes must be tested before the bare "zh" below, which would otherwise claim them
    // for GBK.
    if (l.rfind("zh_tw", 0) == 0 || l.rfind("zh_hk", 0) == 0 || l.rfind("zh_mo", 0) == 0)
        return "CP950";
    if (l.rfind("zh", 0) == 0)
        return "GBK";
    if (l.rfind("ja", 0) == 0)
        return "CP932";
    if (l.rfind("ko", 0) == 0)
        return "CP949";
    return "CP1252";
}

std::string legacyCodePage()
{
    if (const char* chosen = environment("VELMORA_SWF5_CODEPAGE"))
        return chosen;
    const char* locale = environment("LC_ALL");
    if (!locale)
        locale = environment("LC_CTYPE");
    if (!locale)
        locale = environment("LANG");
    return codePageForLocale(locale ? locale : "");
}

// iconv descriptors keep state between calls: one per converter, used
// under its lock.
struct LegacyText::Converter {
    // (iconv_t)-1 is what iconv_open returns on failure, so here it marks that no descriptor is
    // open.
    iconv_t cd { reinterpret_cast<iconv_t>(-1) };
    std::mutex lock;
};

LegacyText::LegacyText(const std::string& codePage)
    : m_codePage(codePage)
    , m_converter(std::make_unique<Converter>())
{
    m_converter->cd = iconv_open("UTF-8", codePage.c_str());
    if (m_converter->cd == reinterpret_cast<iconv_t>(-1)) {
        // The name is replaced too, so codePage() reports the fallback and not the rejected name.
        m_codePage = "CP1252";
        m_converter->cd = iconv_open("UTF-8", "CP1252");
    }
}

LegacyText::~LegacyText()
{
    if (m_converter->cd != reinterpret_cast<iconv_t>(-1))
        iconv_close(m_converter->cd);
}

std::string LegacyText::toUtf8(std::string_view bytes) const
{
    bool ascii = true;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii || m_converter->cd == reinterpret_cast<iconv_t>(-1))
        return std::string(bytes);
    std::lock_guard guard(m_converter->lock);
    // Resets the descriptor to its initial state, so nothing left by an earlier string affects
    // this one.
    iconv(m_converter->cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(bytes.size() * 2);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // iconv advances in, inLeft and to as it works. Output is appended before the error check,
        // so text converted ahead of a bad byte is kept, and a full buffer (E2BIG) just resumes at
        // the same input position.
        std::size_t r = iconv(m_converter->cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence: one replacement character
            // for its first byte, then go on.
            out += "\xef\xbf\xbd";
            // Stepping one byte guarantees progress: 41 FF 42 read as GBK gives "A", U+FFFD, "B".
            ++in;
            --inLeft;
            iconv(m_converter->cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}
