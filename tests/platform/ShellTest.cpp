/*
 * Swaps in a launcher that records addresses instead of opening them, then checks that only http
 * and https addresses with a host get through.
 */
#include <velmora/platform/Shell.h>

#include <QUrl>
#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(Shell, OpensOnlyWebAddresses)
{
    std::vector<QString> launched;
    UrlLauncher previous = SetUrlLauncher([&](const QUrl& url) { launched.push_back(url.toString()); });

    const char* accepted[] = { "http://www.velmora.example", "https://velmora.example/", "HTTP://VELMORA.EXAMPLE" };
    const char* refused[] = { "", "velmora.example", "file:///etc/passwd", "javascript:alert(1)", "http://",
        "ftp://velmora.example", "/usr/bin/xterm", "mailto:someone@velmora.example", "-e http://x.example" };
    for (const char* address : accepted)
        ShellExecuteOpen(nullptr, QString::fromLatin1(address));
    for (const char* address : refused)
        ShellExecuteOpen(nullptr, QString::fromLatin1(address));

    // Restored before the assertions, because a failing ASSERT_EQ returns at once and would leave
    // a launcher that refers to the destroyed vector.
    SetUrlLauncher(std::move(previous));
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[0], "http://www.velmora.example");
    EXPECT_EQ(launched[2].toLower(), "http://velmora.example");
}
