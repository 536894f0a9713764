// What the control shows for files it cannot play: a message on the stage,
// in the interface's language, centred and readable at any window size,
// while every request is still accepted.

#include "ControlHarness.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <unistd.h>

using namespace velmora;
using namespace velmora::test;
using com::FlashProperty;

namespace {

const std::string kNotFound = "找不到檔案";
const std::string kUnreadable = "無法讀取檔案";
const std::string kNotAMovie = "這不是 Flash 動畫或視訊檔案";
const std::string kDamaged = "檔案已損毀，無法播放";

// The headline the stage shows, empty when it shows no message.
std::string shownMessage(com::IShockwaveFlash* control)
{
    const QString description = control->Window()->accessibleDescription();
    return description.section(u'\n', 0, 0).toStdString();
}

// The same movie with a FileAttributes tag that asks for ActionScript 3.
std::vector<std::uint8_t> actionScript3Movie()
{
    std::vector<std::uint8_t> bytes = makeMovie(2, 12, 0x000000, 200, 100);
    const std::size_t rectBits = 5 + 4 * (bytes[8] >> 3);
    const std::size_t firstTag = 8 + (rectBits + 7) / 8 + 4;
    // Tag 69, length 4; flag 0x08 is ActionScript 3.
    const std::uint8_t fileAttributes[] = { ((69 << 6) | 4) & 0xff, ((69 << 6) | 4) >> 8, 0x08, 0, 0, 0 };
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(firstTag), std::begin(fileAttributes), std::end(fileAttributes));
    const auto length = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return bytes;
}

std::vector<std::uint8_t> firstBytes(std::vector<std::uint8_t> bytes, std::size_t count)
{
    bytes.resize(std::min(bytes.size(), count));
    return bytes;
}

// The box around every pixel that differs from the corner's colour.
QRect inkBox(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

}

TEST(ControlMessage, MoviesThatCannotPlaySayWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QString name;
        std::optional<std::vector<std::uint8_t>> bytes; // nothing: no file is made
        std::string message;
    };
    const std::vector<Case> cases = {
        { "idle marker", "1.sww", std::nullopt, "" },
        { "missing file", dir.filePath("gone.swf"), std::nullopt, kNotFound },
        { "typed pattern", dir.filePath("*.swf"), std::nullopt, kNotFound },
        { "missing file as a URL", "file://" + dir.filePath("gone.swf"), std::nullopt, kNotFound },
        { "folder", dir.path(), std::nullopt, kNotAMovie },
        { "text file", dir.filePath("notes.swf"), std::vector<std::uint8_t> { 'h', 'e', 'l', 'l', 'o', '\n' }, kNotAMovie },
        { "FLV named .swf", dir.filePath("video.swf"), std::vector<std::uint8_t> { 'F', 'L', 'V', 1, 5, 0, 0, 0, 9 }, kNotAMovie },
        { "truncated to nothing", dir.filePath("empty.swf"), std::vector<std::uint8_t> {}, kDamaged },
        { "cut inside the signature", dir.filePath("cut.swf"), std::vector<std::uint8_t> { 'C', 'W' }, kDamaged },
        { "compressed body that is not", dir.filePath("bad-zlib.swf"),
            std::vector<std::uint8_t> { 'C', 'W', 'S', 10, 0xff, 0xff, 0, 0, 1, 2, 3, 4 }, kDamaged },
        { "cut before its first frame", dir.filePath("first-frame-cut.swf"), firstBytes(makeMovie(2, 12, 0, 200, 100), 27),
            kDamaged },
        // ActionScript 3 movies play (this one has no script at all).
        { "ActionScript 3", dir.filePath("as3.swf"), actionScript3Movie(), "" },
        { "a good movie", dir.filePath("good.swf"), makeMovie(2, 12, 0x000000, 200, 100), "" },
    };
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.bytes)
            writeFile(c.name, *c.bytes);
        ASSERT_EQ(putMovie(control.get(), c.name.toStdString()), com::kOk);
        EXPECT_EQ(shownMessage(control.get()), c.message);
        if (!c.message.empty()) {
            EXPECT_EQ(control->Window()->accessibleDescription().section(u'\n', 1).toStdString(),
                QFileInfo(c.name).fileName().toStdString());
        }
        // The player stays usable: every request is accepted.
        EXPECT_EQ(control->Play(), com::kOk);
        EXPECT_EQ(control->GotoFrame(1), com::kOk);
        EXPECT_EQ(control->Stop(), com::kOk);
    }
    // The next movie takes the message away.
    ASSERT_EQ(putMovie(control.get(), dir.filePath("gone.swf").toStdString()), com::kOk);
    ASSERT_EQ(putMovie(control.get(), "1.sww"), com::kOk);
    EXPECT_EQ(shownMessage(control.get()), "");
}

TEST(ControlMessage, UnreadableFileSaysSo)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = dir.filePath("locked.swf");
    writeFile(path, makeMovie(2, 12, 0, 100, 100));
    QFile::setPermissions(path, QFileDevice::Permissions {});
    ControlInstance control;
    ASSERT_EQ(putMovie(control.get(), path.toStdString()), com::kOk);
    EXPECT_EQ(shownMessage(control.get()), kUnreadable);
}

// The message is drawn in the middle of the window whatever its size, never
// cut off, and never smaller than a readable size.
TEST(ControlMessage, DrawnCentredAndLegibleAtEverySize)
{
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    ASSERT_EQ(putMovie(control.get(), "/nowhere/a-rather-long-name-of-a-movie-that-is-not-there.swf"), com::kOk);
    QWidget* window = control->Window();
    for (QSize size : { QSize(160, 100), QSize(488, 316), QSize(1024, 768), QSize(1920, 1080) }) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window->resize(size);
        QImage image = window->grab().toImage();
        QRect ink = inkBox(image);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::black).rgb());
        // Inside the window with a margin, centred within a few pixels.
        EXPECT_GT(ink.left(), 0);
        EXPECT_GT(ink.top(), 0);
        EXPECT_LT(ink.right(), size.width() - 1);
        EXPECT_LT(ink.bottom(), size.height() - 1);
        EXPECT_NEAR(ink.center().x(), size.width() / 2, 4);
        EXPECT_NEAR(ink.center().y(), size.height() / 2, 4);
        // Headline and name together are at least two lines of readable text,
        // and grow with a larger window.
        EXPECT_GE(ink.height(), 20);
        if (size.width() >= 1024) {
            EXPECT_GE(ink.height(), 50);
        }
    }
}

TEST(ControlMessage, DarkTextOnALightBackground)
{
    ControlInstance control;
    ASSERT_EQ(putMovie(control.get(), "/nowhere/gone.swf"), com::kOk);
    control->PutProperty(FlashProperty::BackgroundColor, std::int32_t(0xffffff));
    QWidget* window = control->Window();
    window->resize(320, 200);
    QImage image = window->grab().toImage();
    QRect ink = inkBox(image);
    ASSERT_FALSE(ink.isEmpty());
    int darkest = 255;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    EXPECT_LT(darkest, 100);
}
