// A movie that runs out of memory, in a tick or while its bitmaps decode,
// is stopped with a message on the stage, and the control plays the next
// movie as usual.

#include "ControlHarness.h"
#include "FailingAllocations.h"
#include "HostileMovies.h"
#include "SwfBuilder.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

using namespace velmora;
using namespace velmora::test;
using com::FlashProperty;

namespace {

const QString kOutOfMemory = QStringLiteral("記憶體不足，無法播放");

QString shownMessage(com::IShockwaveFlash* control)
{
    return control->Window()->accessibleDescription().section(u'\n', 0, 0);
}

// A sound of 4 MiB of samples (16 MiB once decoded) that the second frame
// starts.
std::vector<std::uint8_t> loudMovie()
{
    SwfBuilder movie(200, 200);
    movie.pcmSound(1, std::vector<std::uint8_t>(std::size_t(4) << 20, 128));
    movie.showFrame();
    movie.startSound(1);
    movie.showFrame();
    return movie.finish();
}

TEST(ControlMemory, AMovieOutOfMemoryShowsWhyAndTheNextOnePlays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        // 16 MiB of pixels, decoded off the UI thread.
        { "decoding a bitmap", writeFile(dir.filePath("bitmap.swf"), largeJpegs(1, 2048, 2048)) },
        { "playing a frame", writeFile(dir.filePath("sound.swf"), loudMovie()) },
    };
    const std::string good = writeFile(dir.filePath("good.swf"), makeMovie(5, 30, 0x336699, 200, 150));
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    QWidget* window = control->Window();
    window->resize(400, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(putMovie(control.get(), c.path), com::kOk);
        {
            FailingAllocations failing(std::size_t(8) << 20);
            window->grab();
            EXPECT_TRUE(waitUntil([&] { return shownMessage(control.get()) == kOutOfMemory; }, 10000));
        }
        EXPECT_EQ(window->accessibleDescription().section(u'\n', 1), QFileInfo(QString::fromStdString(c.path)).fileName());
        // Every request is still accepted.
        EXPECT_EQ(control->Play(), com::kOk);
        EXPECT_EQ(control->GotoFrame(1), com::kOk);
        window->grab();

        ASSERT_EQ(putMovie(control.get(), good), com::kOk);
        EXPECT_EQ(shownMessage(control.get()), QString());
        EXPECT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 5);
        EXPECT_EQ(window->grab().toImage().pixelColor(200, 150).rgb(), QColor(0x33, 0x66, 0x99).rgb());
    }
}

}
