/*
 * Checks how a host request is read into a name with typed arguments, and how seconds are written
 * as text. Each row of the request table passes through one parameterised test, which compares the
 * whole result or, for a row without a name, demands a refusal. Separate tests cover the lookup of
 * a number argument, a very long unclosed request and the rounding of seconds. All of them call
 * the parser and the formatter directly, with no control or window.
 */
#include <velmora/control/ExternalCall.h>
#include <velmora/control/NumberText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

using namespace velmora::control;

namespace {

struct ReadCase {
    const char16_t* request;
    const char16_t* name; // nullptr: the request must not read
    // Compared in order and in full; not looked at when name is null.
    std::vector<ExternalValue> arguments;
};

// Test listings show the request (printable ASCII, shortened) rather than
// the bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    // GoogleTest finds PrintTo through the type of its argument, so it has to stay in the same
    // namespace as ReadCase.
    std::string shown;
    // Stops after 60 characters. Line breaks and anything else outside 0x20 to 0x7E become a full
    // stop, so the cast to char loses nothing.
    for (const char16_t* p = c.request; *p && shown.size() < 60; ++p)
        shown += (*p >= 0x20 && *p < 0x7F) ? static_cast<char>(*p) : '.';
    *os << '\'' << shown << '\'';
}

class ExternalCallRead : public testing::TestWithParam<ReadCase> { };

TEST_P(ExternalCallRead, ReadsOrRefuses)
{
    auto& c = GetParam();
    auto call = parseExternalCall(c.request);
    if (!c.name) {
        // The message is built only when the expectation fails, which is when the request did read
        // and value() has a name to show.
        EXPECT_FALSE(call.ok()) << "read as " << std::string(call.value().name.begin(), call.value().name.end());
        return;
    }
    // Has to end the test on failure, because the lines below use value().
    ASSERT_TRUE(call.ok()) << call.error().message;
    EXPECT_EQ(call.value().name, c.name);
    EXPECT_EQ(call.value().arguments, c.arguments);
}

// A number must be finite and fill its element, apart from white space around it: -1.5e1 reads as
// -15 and +7 as 7, while 12abc, nan, 1e999 and an empty element are refused. A missing arguments
// element gives the same empty list as an empty one. White space may surround the whole request,
// but other text after the closing tag refuses it.
INSTANTIATE_TEST_SUITE_P(Requests, ExternalCallRead,
    testing::Values(
        // The five requests exactly as the player sends them.
        ReadCase { u"<invoke name=\"pauseVideo\" returntype=\"xml\"><arguments></arguments></invoke>", u"pauseVideo", {} },
        ReadCase { u"<invoke name=\"stopVideo\" returntype=\"xml\"><arguments></arguments></invoke>", u"stopVideo", {} },
        ReadCase { u"<invoke name=\"seekVideo\" returntype=\"xml\"><arguments><number>42</number></arguments></invoke>", u"seekVideo", { 42.0 } },
        ReadCase { u"<invoke name=\"fastBackVideo\" returntype=\"xml\"><arguments><number>10</number></arguments></invoke>", u"fastBackVideo", { 10.0 } },
        ReadCase { u"<invoke name=\"fastPlayVideo\" returntype=\"xml\"><arguments><number>3</number></arguments></invoke>", u"fastPlayVideo", { 3.0 } },
        // Other well-formed shapes.
        ReadCase { u"  <invoke returntype='xml' name='seekVideo' >\n <arguments>\n  <number> -1.5e1 </number>\n </arguments>\n</invoke>\n", u"seekVideo", { -15.0 } },
        ReadCase { u"<invoke name=\"f\"/>", u"f", {} },
        ReadCase { u"<invoke name=\"f\"></invoke>", u"f", {} },
        ReadCase { u"<invoke name=\"f\"><arguments/></invoke>", u"f", {} },
        ReadCase { u"<invoke name=\"f\"><arguments><true/><false /><null/><undefined/><string>a&lt;b&amp;&quot;c&quot;</string><string/></arguments></invoke>",
            u"f", { true, false, Null {}, Undefined {}, std::u16string(u"a<b&\"c\""), std::u16string() } },
        ReadCase { u"<invoke name=\"a&amp;b\"><arguments><number>+7</number></arguments></invoke>", u"a&b", { 7.0 } },
        // Malformed: refused as a whole.
        ReadCase { u"", nullptr, {} },
        ReadCase { u"pauseVideo", nullptr, {} },
        ReadCase { u"<invoke returntype=\"xml\"><arguments></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"\"/>", nullptr, {} },
        ReadCase { u"<invoke name=pauseVideo><arguments></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"pauseVideo", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number>12</number>", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number>12</string></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number>12abc</number></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number></number></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number>1e999</number></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"seekVideo\"><arguments><number>nan</number></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"f\"><arguments><array></array></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"f\"><arguments><string>&nbsp;</string></arguments></invoke>", nullptr, {} },
        ReadCase { u"<invoke name=\"f\"></invoke>trailing", nullptr, {} },
        ReadCase { u"<call name=\"f\"></call>", nullptr, {} },
        ReadCase { u"<invoke name=\"f\"><arguments></arguments></invok>", nullptr, {} }));

TEST(ExternalCall, NumberArgumentOnlyForNumbers)
{
    auto call = parseExternalCall(u"<invoke name=\"f\"><arguments><string>3</string><number>4</number></arguments></invoke>");
    ASSERT_TRUE(call.ok());
    // A string is not converted even when it holds digits. The index counts arguments of every
    // type, so the number 4 is at 1, and an index past the end gives null as well.
    EXPECT_EQ(call.value().numberArgument(0), nullptr);
    ASSERT_NE(call.value().numberArgument(1), nullptr);
    EXPECT_EQ(*call.value().numberArgument(1), 4.0);
    EXPECT_EQ(call.value().numberArgument(2), nullptr);
}

TEST(ExternalCall, LongHostileRequestEndsQuickly)
{
    // Many unclosed elements: refused, without recursion or blow-up.
    std::u16string request = u"<invoke name=\"f\"><arguments>";
    // 100000 elements of 8 characters make 800000 characters of nesting, enough to exhaust the
    // stack of a parser that called itself for each level.
    for (int i = 0; i < 100000; ++i)
        request += u"<string>";
    EXPECT_FALSE(parseExternalCall(request).ok());
}

TEST(NumberText, SecondsUseAFullStopAndTrimZeros)
{
    // Values are rounded to three decimals, then lose their closing zeros except one after the
    // full stop: 3.14159 gives 3.142 and 7 gives 7.0. What rounds to zero drops its minus sign,
    // large values get no exponent, and infinity and NaN come out as 0.0.
    struct {
        double value;
        const char* text;
    } cases[] = {
        { 0, "0.0" }, { 12.5, "12.5" }, { 3.14159, "3.142" }, { 95.04, "95.04" }, { 7, "7.0" }, { -0.0001, "0.0" },
        { 1e12, "1000000000000.0" }, { std::numeric_limits<double>::infinity(), "0.0" }, { std::nan(""), "0.0" },
    };
    for (auto& c : cases)
        EXPECT_EQ(formatSeconds(c.value), c.text) << c.value;
}

}
