// The visible text of a field's HTML.

#include <velmora/swf/render/TextDrawer.h>

#include <gtest/gtest.h>

using velmora::swf::render::plainTextFromHtml;

TEST(FieldHtml, KeepsTextBreaksLinesAndDecodesEntities)
{
    EXPECT_EQ(plainTextFromHtml("<p align=\"left\"><font face=\"Arial\">a &amp; b</font></p><p>c<br/>d</p>"), "a & b\nc\nd");
    EXPECT_EQ(plainTextFromHtml("x &lt;y&gt; &quot;z&quot; &unknown;"), "x <y> \"z\" &unknown;");
    // A tag that never closes ends the text rather than showing markup.
    EXPECT_EQ(plainTextFromHtml("ok<font"), "ok");
}
