// Strings of old movies read in the player's code page.

#include <velmora/swf/CodePage.h>

#include <gtest/gtest.h>

namespace velmora::swf {
namespace {

TEST(CodePage, LocalesChooseTheirCodePages)
{
    struct Case {
        const char* locale;
        const char* codePage;
    };
    for (const Case& c : { Case { "zh_TW.UTF-8", "CP950" }, Case { "zh_HK", "CP950" }, Case { "zh_CN.UTF-8", "GBK" },
             Case { "ja_JP.UTF-8", "CP932" }, Case { "ko_KR.EUC-KR", "CP949" }, Case { "en_US.UTF-8", "CP1252" },
             Case { "", "CP1252" }, Case { "C", "CP1252" } })
        EXPECT_EQ(codePageForLocale(c.locale), c.codePage) << c.locale;
}

TEST(CodePage, ConvertsToUtf8AndReplacesWhatDoesNotConvert)
{
    // "中文" in Big5, GBK and Shift_JIS; "é" in Windows-1252.
    EXPECT_EQ(LegacyText("CP950").toUtf8("\xa4\xa4\xa4\xe5"), "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(LegacyText("GBK").toUtf8("\xd6\xd0\xce\xc4"), "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(LegacyText("CP932").toUtf8("\x92\x86\x95\xb6"), "\xe4\xb8\xad\xe6\x96\x87");
    EXPECT_EQ(LegacyText("CP1252").toUtf8("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(LegacyText("CP950").toUtf8("plain ascii"), "plain ascii");
    // A lead byte cut off at the end.
    EXPECT_EQ(LegacyText("CP950").toUtf8("a\xa4"), "a\xef\xbf\xbd");
    // An unknown code page reads as Windows-1252.
    LegacyText unknown("NO-SUCH-CODEPAGE");
    EXPECT_EQ(unknown.codePage(), "CP1252");
    EXPECT_EQ(unknown.toUtf8("\xe9"), "\xc3\xa9");
}

TEST(CodePage, TheEnvironmentChoosesOverTheLocale)
{
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(legacyCodePage(), "CP950");
    setenv("VELMORA_SWF5_CODEPAGE", "GBK", 1);
    EXPECT_EQ(legacyCodePage(), "GBK");
    unsetenv("VELMORA_SWF5_CODEPAGE");
    unsetenv("LC_ALL");
}

}
}
