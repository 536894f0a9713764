// FLV mode: the control loads the FLV player movie and plays a video named
// in flv_url, driven by the host's ExternalInterface requests, reporting
// through FSCommand.

#include "ControlHarness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <optional>

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds the text that CallFunction takes. The name goes in unescaped, so it must hold no quote,
// ampersand or angle bracket. Without a number the arguments element is still written, but empty.
std::u16string request(const char* name, std::optional<int> number = std::nullopt)
{
    std::string text = std::string("<invoke name=\"") + name + "\" returntype=\"xml\"><arguments>";
    if (number)
        text += "<number>" + std::to_string(*number) + "</number>";
    text += "</arguments></invoke>";
    return wide(text);
}

// Test clips made with the ffmpeg tool once per run.
class Clips {
public:
    static Clips& get()
    {
        // Built on the first call and kept until the process exits, a failure included: later
        // tests neither make the clips again nor retry ffmpeg.
        static Clips clips;
        return clips;
    }
    QString withDuration;    // 6 s of colour bars and a tone, onMetaData duration set
    QString withoutDuration; // 3 s, no duration in the metadata
    bool ok { false };

private:
    Clips()
    {
        // Leaves both paths empty and ok false, which SetUp turns into a skipped test.
        if (!m_dir.isValid())
            return;
        withDuration = m_dir.filePath("bars.flv");
        withoutDuration = m_dir.filePath("no-duration.flv");
        // True only when both clips were made; a failure of the first leaves the second unmade.
        ok = make({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=6", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=6", "-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100", withDuration })
            && make({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-c:v", "flv", "-flvflags",
                "no_duration_filesize", withoutDuration });
    }
    static bool make(QStringList arguments)
    {
        // The three additions end up in front as -y -loglevel error, before the inputs. With -y
        // ffmpeg overwrites an existing file instead of asking, and no one is there to answer.
        arguments.prepend("-loglevel");
        arguments.insert(1, "error");
        arguments.prepend("-y");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", arguments);
        // A tool that is not installed or runs past 60 s fails the first check. The exit code
        // means something only after a normal exit, so that is tested before it.
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }
    // Owns the clips on disk: they are deleted with it, so the paths above are good only while
    // this object lives.
    QTemporaryDir m_dir;
};

std::string playerMoviePath() { return std::string(VELMORA_BIN_DIR) + "/Flash10i.dll"; }

class ControlVideo : public testing::Test {
protected:
    void SetUp() override
    {
        // Both the skip and a failed assertion leave SetUp at once, and the test body then does
        // not run.
        if (!Clips::get().ok)
            GTEST_SKIP() << "the ffmpeg tool could not make the test clips";
        ASSERT_NE(control.get(), nullptr);
        sink.onEvent = [](const RecordedEvent&) {
            // Events reach the host on the UI thread only.
            EXPECT_EQ(QThread::currentThread(), QApplication::instance()->thread());
        };
        // Attached before the movie loads, so that events raised by the loading are recorded too.
        control->Advise(&sink);
        // The same 4:3 shape as the 160x120 clips, and a known size for the tests that look at the
        // middle pixel.
        control->Window()->resize(320, 240);
        ASSERT_EQ(control->LoadMovie(0, wide(playerMoviePath())), com::kOk);
    }

    // A failed assertion in this helper, as in send(), ends only the helper; the calling test runs
    // on with the failure recorded.
    void open(const QString& clip) { ASSERT_EQ(control->SetVariable(u"flv_url", clip.toStdU16String()), com::kOk); }

    // Expects success and the undefined reply whatever the name, so it also serves for requests
    // the player does not know.
    void send(const char* name, std::optional<int> number = std::nullopt)
    {
        com::WideString reply;
        ASSERT_EQ(control->CallFunction(request(name, number), &reply), com::kOk);
        EXPECT_EQ(reply, u"<undefined/>");
    }

    // Takes the first "2" command recorded in the test. After a second video is opened it would
    // still give the first one's length.
    std::optional<double> duration() const
    {
        for (auto& [command, argument] : sink.fsCommands()) {
            if (command == u"2")
                return std::stod(narrow(argument));
        }
        return std::nullopt;
    }

    // The latest position report, or nothing.
    std::optional<double> position() const
    {
        std::optional<double> last;
        for (auto& [command, argument] : sink.fsCommands()) {
            if (command == u"1")
                last = std::stod(narrow(argument));
        }
        return last;
    }

    // Waits for a position report after this call that satisfies `test`.
    bool waitForPosition(const std::function<bool(double)>& test, int timeoutMs = 5000)
    {
        // Taken before the wait, so older reports cannot satisfy the test: with 5 events recorded,
        // the search starts at index 5. A report that arrived while an earlier send() was running
        // also counts as old.
        std::size_t seen = sink.events.size();
        return waitUntil(
            [&] {
                for (std::size_t i = seen; i < sink.events.size(); ++i) {
                    // The event kind is checked before the arguments are read, as std::get throws
                    // when the variant holds another type.
                    auto& e = sink.events[i];
                    if (e.event == com::FlashEvent::OnFSCommand && std::get<com::WideString>(e.arguments[0]) == u"1"
                        && test(std::stod(narrow(std::get<com::WideString>(e.arguments[1])))))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // The condition never holds, so the whole time is used up. Reports must keep arriving
    // meanwhile, since tests compare position() before and after.
    void settle(int ms) { waitUntil([] { return false; }, ms); }

    ControlInstance control;
    RecordingSink sink;
};

TEST_F(ControlVideo, ReportsDurationThenAdvancingPositions)
{
    EXPECT_EQ(intProperty(control.get(), com::FlashProperty::TotalFrames), 1);
    open(Clips::get().withDuration);
    ASSERT_TRUE(waitUntil([&] { return duration().has_value(); }, 5000));
    EXPECT_NEAR(*duration(), 6.0, 0.1);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 1.0; }));

    // Decimal text with a full stop, whatever the locale.
    QRegularExpression decimal("^-?[0-9]+\\.[0-9]+$");
    int positions = 0;
    for (auto& [command, argument] : sink.fsCommands()) {
        EXPECT_TRUE(command == u"1" || command == u"2") << narrow(command);
        EXPECT_TRUE(decimal.match(QString::fromStdU16String(argument)).hasMatch()) << narrow(argument);
        // The comparison adds 1 for a position and 0 for a duration.
        positions += command == u"1";
    }
    // Three or more reports by the one second mark show that progress is told in steps, not in one
    // jump.
    EXPECT_GE(positions, 3);

    // The picture shows: the middle of the window is not the black stage.
    QImage image = control->Window()->grab().toImage();
    EXPECT_NE(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), QColor(Qt::black).rgb());
}

TEST_F(ControlVideo, PauseTogglesAndSeeksLand)
{
    open(Clips::get().withDuration);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 0.5; }));

    send("pauseVideo");
    // Gives a report already under way time to arrive before the held position is read. A video
    // still playing would then move by about 0.6 s in the next wait, far over the 0.05 allowed.
    settle(400);
    auto held = position();
    ASSERT_TRUE(held.has_value());
    settle(600);
    EXPECT_NEAR(*position(), *held, 0.05) << "a paused video does not move";

    send("seekVideo", 4);
    EXPECT_TRUE(waitForPosition([](double p) { return std::abs(p - 4.0) < 0.2; }));

    // seekVideo names a place, fastBackVideo a distance: 3 s back from 4 s lands at 1 s.
    send("fastBackVideo", 3);
    EXPECT_TRUE(waitForPosition([](double p) { return std::abs(p - 1.0) < 0.2; }));

    // Still paused after the jumps; the next pause request resumes.
    send("pauseVideo");
    // Playing on from 1 s has to pass 1.5 s; the earlier report near 4 s is not looked at.
    EXPECT_TRUE(waitForPosition([](double p) { return p > 1.5; }));
}

TEST_F(ControlVideo, FastPlayRunsAheadUntilFlvUrlIsRepeated)
{
    open(Clips::get().withDuration);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 0.2; }));
    send("fastPlayVideo", 3);
    // Can be read without a check, as the wait above has seen a report.
    auto start = *position();
    settle(1000);
    // Three times speed: well over one second of video in one second.
    EXPECT_GT(*position() - start, 1.6);

    open(Clips::get().withDuration);
    // Lets the change of speed take hold before the starting point is read.
    settle(300);
    auto normal = *position();
    settle(1000);
    // At three times speed this second would add about 3 s, at normal speed about 1 s. The 6 s
    // clip has room for it all: roughly 0.2 + 3 + 0.3 + 1 = 4.5 s.
    EXPECT_LT(*position() - normal, 1.5);
}

TEST_F(ControlVideo, PlayAgainAfterTheEnd)
{
    const QString clip = Clips::get().withDuration;
    // Needs a video that is already playing. At 16 times speed the 300 ms wait covers up to 4.8 s
    // of video, so the last 0.2 s is surely over when it returns.
    auto runToTheEnd = [&] {
        send("fastPlayVideo", 16);
        ASSERT_TRUE(waitForPosition([](double p) { return p >= 5.8; }));
        settle(300);
    };
    open(clip);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 0.2; }));

    // The host's Play repeats flv_url: a finished video starts over.
    runToTheEnd();
    open(clip);
    // The upper bound rules out a video still standing near 6 s, the lower one a video that went
    // back but does not move.
    EXPECT_TRUE(waitForPosition([](double p) { return p > 0.1 && p < 1.5; }));

    // Dragged back after the end, the video shows that place and waits;
    // Play goes on from there at normal speed.
    runToTheEnd();
    send("seekVideo", 2);
    ASSERT_TRUE(waitForPosition([](double p) { return std::abs(p - 2.0) < 0.2; }));
    open(clip);
    // Above 2.4 s it has moved on from the place sought; a restart from zero would first be
    // reported below that, and below 4.0 s it has not run ahead.
    EXPECT_TRUE(waitForPosition([](double p) { return p > 2.4 && p < 4.0; }));
}

TEST_F(ControlVideo, StopReturnsToTheStartWithNoPicture)
{
    open(Clips::get().withDuration);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 1.0; }));
    send("pauseVideo");
    send("stopVideo");
    settle(300);
    QImage image = control->Window()->grab().toImage();
    // The same pixel that must not be black while a video plays.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), QColor(Qt::black).rgb());
    // From the stop, a pause request plays from the start.
    send("pauseVideo");
    // The video had passed 1.0 s before it was paused, so a report below 1.0 s can come only from
    // a fresh start.
    EXPECT_TRUE(waitForPosition([](double p) { return p > 0.1 && p < 1.0; }));
}

TEST_F(ControlVideo, WithoutMetadataTheDurationIsTheLastTimestamp)
{
    // 3 s at 25 pictures a second: the last tag is at 2.96 s.
    open(Clips::get().withoutDuration);
    ASSERT_TRUE(waitUntil([&] { return duration().has_value(); }, 5000));
    // The clip has 3 x 25 = 75 pictures and the first is at 0, so the last is at 74 / 25 = 2.96 s.
    EXPECT_NEAR(*duration(), 2.96, 0.05);
}

TEST_F(ControlVideo, VideosThatCannotPlaySayWhy)
{
    QTemporaryDir dir;
    // Returns the full path. The file is closed when the lambda ends, so the bytes are on disk
    // before the control opens it.
    auto write = [&](const char* name, QByteArray bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    struct Case {
        const char* what;
        QString path;
        std::string message;
    };
    // The order matters, as one control takes all the cases in turn: the good video comes last to
    // show that an earlier error message does not stay.
    const Case cases[] = {
        { "missing", dir.filePath("gone.flv"), "找不到檔案" },
        { "a movie named .flv", write("movie.flv", QByteArrayLiteral("FWS\x06\x10\x00\x00\x00")), "這不是 Flash 動畫或視訊檔案" },
        { "truncated to nothing", write("empty.flv", {}), "檔案已損毀，無法播放" },
        { "header cut off", write("cut.flv", QByteArrayLiteral("FLV\x01\x05")), "檔案已損毀，無法播放" },
        { "a good video afterwards", Clips::get().withDuration, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.path);
        // Only the first line of the description is compared; anything after a line break is left
        // out.
        EXPECT_EQ(control->Window()->accessibleDescription().section(u'\n', 0, 0).toStdString(), c.message);
        // Requests must still succeed with the usual reply when there is no video to act on.
        send("pauseVideo");
        send("seekVideo", 1);
    }
}

TEST_F(ControlVideo, MissingVideoAndOddRequestsAreHarmless)
{
    open("/nowhere/at/all.flv");
    send("pauseVideo");
    send("seekVideo", 3);
    send("noSuchRequest");
    com::WideString reply;
    // The number cannot be read, yet the host still gets success and the undefined reply, not an
    // error.
    EXPECT_EQ(control->CallFunction(u"<invoke name=\"seekVideo\"><arguments><number>x</number></arguments></invoke>", &reply), com::kOk);
    EXPECT_EQ(reply, u"<undefined/>");
    settle(300);
    EXPECT_FALSE(duration().has_value());
    // A real video afterwards still plays.
    open(Clips::get().withDuration);
    EXPECT_TRUE(waitUntil([&] { return duration().has_value(); }, 5000));
}

TEST_F(ControlVideo, ReplacingThePlayerMovieWhilePlayingIsClean)
{
    open(Clips::get().withDuration);
    ASSERT_TRUE(waitForPosition([](double p) { return p >= 0.2; }));
    // The host's Stop: pause, stop, then the idle marker.
    send("pauseVideo");
    send("stopVideo");
    ASSERT_EQ(putMovie(control.get(), "1.sww"), com::kOk);
    // Counted after the replacement, so reports caused by the pause, the stop or the change itself
    // do not matter; only later ones fail the test.
    auto count = sink.fsCommands().size();
    settle(500);
    EXPECT_EQ(sink.fsCommands().size(), count) << "no reports once the player movie is gone";
}

}
