// The control's SWF behaviour: loading movies by name, the timeline
// methods and properties, the ready-state events and the window.

#include "ControlHarness.h"
#include "HostileMovies.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace velmora;
using namespace velmora::test;
using com::FlashProperty;

namespace {

// A generated movie of 20 frames on a 0x123456 stage, written once.
std::string sampleMovie()
{
    // Both statics last until the program exits, so the path stays valid for every test that asks
    // for it. The folder comes first because the path is made inside it, and it is removed with
    // its contents at exit.
    static QTemporaryDir dir;
    static std::string path = writeFile(dir.filePath("sample.swf"), makeMovie(20, 24, 0x123456, 400, 300));
    return path;
}

// One movie of the corpus: its path relative to the corpus folder, and the frame count the control
// is expected to report.
struct InventoryRow {
    std::string path;
    int frames;
};

// Reads the tab-separated inventory and keeps the swf rows whose path starts with the folder. The
// first line is dropped as a heading. If the inventory cannot be opened, every read fails and the
// result is empty, which the caller takes as a reason to skip.
std::vector<InventoryRow> corpusMovies(const std::string& folder)
{
    std::ifstream in(corpusPath("inventory.tsv"));
    std::vector<InventoryRow> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t'))
            fields.push_back(field);
        // The size check must come first, as it guards fields 1, 2 and 6. rfind with position 0
        // can match only at the start, so it is a prefix test. Field 6 has to begin with a number,
        // or stoi throws.
        if (fields.size() > 6 && fields[1].rfind(folder, 0) == 0 && fields[2] == "swf")
            rows.push_back({ fields[1], std::stoi(fields[6]) });
    }
    return rows;
}

TEST(ControlMovie, TotalFramesIsKnownAsSoonAsMovieIsWritten)
{
    auto movies = corpusMovies("swfdec/image/");
    if (movies.empty())
        GTEST_SKIP() << "no corpus at " << corpusPath("");
    // One control takes all the movies in turn, so each put must also replace the frame count of
    // the movie before.
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    for (auto& movie : movies) {
        auto path = corpusPath(movie.path);
        ASSERT_EQ(putMovie(control.get(), path), com::kOk) << movie.path;
        EXPECT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), movie.frames) << movie.path;
        EXPECT_EQ(narrow(textProperty(control.get(), FlashProperty::Movie)), path);
    }
}

TEST(ControlMovie, IdleMarkerLoadsNothingAndEveryRequestSucceeds)
{
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    ASSERT_EQ(putMovie(control.get(), sampleMovie()), com::kOk);
    // Makes sure a movie really is loaded, so that the 0 frames read below show it was unloaded.
    ASSERT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 20);
    ASSERT_EQ(putMovie(control.get(), "1.sww"), com::kOk);
    EXPECT_EQ(textProperty(control.get(), FlashProperty::Movie), u"1.sww");
    EXPECT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 0);
    EXPECT_EQ(control->Play(), com::kOk);
    EXPECT_EQ(control->Stop(), com::kOk);
    EXPECT_EQ(control->GotoFrame(-1), com::kOk);
    EXPECT_EQ(control->StopPlay(), com::kOk);
    EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 0);
    EXPECT_EQ(control->SetVariable(u"flv_url", u"/nowhere.flv"), com::kOk);
    com::WideString reply;
    // With nothing loaded, a well-formed call and text that is not XML get the same answer:
    // success with an undefined result, not an error code.
    EXPECT_EQ(control->CallFunction(u"<invoke name=\"pauseVideo\" returntype=\"xml\"><arguments></arguments></invoke>", &reply), com::kOk);
    EXPECT_EQ(reply, u"<undefined/>");
    EXPECT_EQ(control->CallFunction(u"not xml", &reply), com::kOk);
    EXPECT_EQ(reply, u"<undefined/>");
    EXPECT_EQ(control->LoadMovie(3, u"/nowhere.swf"), com::kOk);
}

// A file that cannot be opened gives an empty vector, which the caller treats as a missing corpus.
std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

TEST(ControlMovie, DamagedFilesDoNotFailThePut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto good = readBytes(corpusPath("swfdec/image/background-5.swf"));
    if (good.empty())
        GTEST_SKIP() << "no corpus at " << corpusPath("");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cases fail at different depths: no bytes, a signature with nothing after it, plain text,
    // a length field of all 0xff bytes in a file of 12 bytes, and a real movie cut at half its
    // size.
    std::vector<Case> cases = {
        { "empty.swf", {} },
        { "signature-only.swf", { 'F', 'W', 'S' } },
        { "not-a-movie.swf", { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd' } },
        { "huge-length.swf", { 'C', 'W', 'S', 10, 0xff, 0xff, 0xff, 0xff, 0x78, 0x9c, 0, 0 } },
        { "half.swf", { good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2) } },
    };
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    for (auto& c : cases) {
        auto path = dir.filePath(c.name).toStdString();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before putMovie opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_EQ(putMovie(control.get(), path), com::kOk) << c.name;
        EXPECT_EQ(narrow(textProperty(control.get(), FlashProperty::Movie)), path);
        // Only a negative count is ruled out, because a cut file such as half.swf may still have a
        // usable header with its frame count.
        EXPECT_GE(intProperty(control.get(), FlashProperty::TotalFrames), 0) << c.name;
        EXPECT_EQ(control->Play(), com::kOk);
        EXPECT_EQ(control->GotoFrame(2), com::kOk);
        // Grabbing forces a paint, so the drawing code meets the damaged movie too.
        control->Window()->grab();
    }
    // A folder is no movie either.
    EXPECT_EQ(putMovie(control.get(), dir.path().toStdString()), com::kOk);
    EXPECT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 0);
}

TEST(ControlMovie, PlaysStopsAndGoesToFrames)
{
    QTemporaryDir dir;
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    auto movie = writeFile(dir.filePath("frames.swf"), makeMovie(366, 30, 0x336699, 200, 150));
    ASSERT_EQ(putMovie(control.get(), movie), com::kOk);
    ASSERT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 366);

    // The player's open sequence: Stop, then Play, must play.
    EXPECT_EQ(control->Stop(), com::kOk);
    EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));
    EXPECT_EQ(control->Play(), com::kOk);
    EXPECT_TRUE(boolProperty(control.get(), FlashProperty::Playing));
    // At 30 frames a second frame 3 is due after about 100 ms. The 5000 ms only limits how long a
    // failure takes.
    EXPECT_TRUE(waitUntil([&] { return intProperty(control.get(), FlashProperty::FrameNum) >= 3; }, 5000));

    // StopPlay halts on the frame that shows.
    EXPECT_EQ(control->StopPlay(), com::kOk);
    EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));
    auto halted = intProperty(control.get(), FlashProperty::FrameNum);
    // The condition is never true, so the event loop runs for the whole 200 ms. A movie still
    // playing would move on about six frames in that time.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), halted);

    // GotoFrame shows the frame and leaves playing as it was; out of range
    // frames are clamped, -1 included.
    struct {
        int frame;
        int shown;
    } gotos[] = { { 100, 100 }, { 0, 0 }, { 365, 365 }, { 366, 365 }, { 100000, 365 }, { -1, 0 }, { 7, 7 } };
    // Frames count from 0, so 365 is the last of 366 and 366 is the first to be clamped. The order
    // matters at the end: the last entry leaves the movie on frame 7, so the wait for frame 9
    // after Play needs real progress. Ending on 100 would satisfy it at once.
    for (auto& g : gotos) {
        EXPECT_EQ(control->GotoFrame(g.frame), com::kOk);
        EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), g.shown) << g.frame;
        EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));
    }

    // Play resumes from there; Stop halts and rewinds.
    EXPECT_EQ(control->Play(), com::kOk);
    EXPECT_TRUE(waitUntil([&] { return intProperty(control.get(), FlashProperty::FrameNum) >= 9; }, 5000));
    EXPECT_EQ(control->Stop(), com::kOk);
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 0);
    EXPECT_FALSE(boolProperty(control.get(), FlashProperty::Playing));

    // Playing and FrameNum can be written too.
    EXPECT_EQ(control->PutProperty(FlashProperty::FrameNum, std::int32_t(12)), com::kOk);
    // Stop has left the movie halted, so the written frame cannot move on before it is read.
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 12);
    EXPECT_EQ(control->PutProperty(FlashProperty::Playing, true), com::kOk);
    EXPECT_TRUE(boolProperty(control.get(), FlashProperty::Playing));
}

TEST(ControlMovie, ReadyStateGoesFromLoadingToCompleteInsideThePut)
{
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    RecordingSink sink;
    // As the player's handler does: reset the background from inside the event.
    sink.onEvent = [&](const RecordedEvent& e) {
        // Every event is recorded by the sink, but only a ready-state change is answered. The
        // property writes that follow re-enter the control while its put is still running, and
        // must succeed there.
        if (e.event != com::FlashEvent::OnReadyStateChange)
            return;
        EXPECT_EQ(control->PutProperty(FlashProperty::BackgroundColor, std::int32_t(-1)), com::kOk);
        EXPECT_EQ(control->PutProperty(FlashProperty::BGColor, com::WideString()), com::kOk);
    };
    ASSERT_EQ(control->Advise(&sink), com::kOk);
    // Starts the colour at 0, so the -1 read at the end can only come from the handler's write
    // during the put.
    ASSERT_EQ(control->PutProperty(FlashProperty::BackgroundColor, std::int32_t(0)), com::kOk);
    ASSERT_EQ(putMovie(control.get(), sampleMovie()), com::kOk);
    // Read without running the event loop, so both events must have been delivered before the put
    // returned, once each and in this order.
    EXPECT_EQ(sink.readyStates(), (std::vector<std::int32_t> { 0, 4 }));
    EXPECT_EQ(intProperty(control.get(), FlashProperty::ReadyState), 4);
    EXPECT_EQ(intProperty(control.get(), FlashProperty::BackgroundColor), -1);

    // Forgets the earlier events, so that the next comparison sees those of one load alone.
    sink.events.clear();
    ASSERT_EQ(putMovie(control.get(), "1.sww"), com::kOk);
    EXPECT_EQ(sink.readyStates(), (std::vector<std::int32_t> { 0, 4 }));
    sink.events.clear();
    ASSERT_EQ(control->LoadMovie(0, u"1.sww"), com::kOk);
    EXPECT_EQ(sink.readyStates(), (std::vector<std::int32_t> { 0, 4 }));
    // LoadMovie leaves the Movie text as last written.
    EXPECT_EQ(textProperty(control.get(), FlashProperty::Movie), u"1.sww");
}

TEST(ControlMovie, HostMayReleaseTheControlInsideAnEvent)
{
    auto& lib = ControlLibrary::get();
    ControlInstance instance;
    ASSERT_NE(instance.get(), nullptr);
    // Takes over the only reference, so the ControlInstance does not release the control a second
    // time on scope exit.
    auto* control = instance.take();
    RecordingSink sink;
    sink.onEvent = [&](const RecordedEvent& e) {
        if (e.event == com::FlashEvent::OnReadyStateChange && control) {
            // Disconnects the sink before the reference goes. The exchange sets the pointer to
            // null before Release() runs, so a further event would fail the test above and could
            // not release twice.
            control->Advise(nullptr);
            std::exchange(control, nullptr)->Release();
        }
    };
    control->Advise(&sink);
    // The handler clears the other pointer in the middle of the put. This copy serves for that one
    // call; its reference is gone when the call returns, so nothing may be called through it
    // afterwards.
    auto* raw = control;
    EXPECT_EQ(putMovie(raw, sampleMovie()), com::kOk);
    // Null shows that the handler ran, and released the control, while the put was in progress.
    EXPECT_EQ(control, nullptr);
    // The deletion waits for the event loop.
    EXPECT_TRUE(waitUntil([&] { return lib.canUnloadNow() == com::kOk; }, 2000));
}

TEST(ControlWindow, PaintsTheBackgroundColour)
{
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    QWidget* window = control->Window();
    ASSERT_NE(window, nullptr);
    window->resize(320, 200);

    struct {
        const char* what;
        std::function<void()> set;
        QColor expected;
    } cases[] = {
        { "nothing loaded", [] {}, Qt::black },
        { "BackgroundColor", [&] { control->PutProperty(FlashProperty::BackgroundColor, std::int32_t(0x336699)); }, QColor(0x33, 0x66, 0x99) },
        { "BGColor", [&] { control->PutProperty(FlashProperty::BGColor, com::WideString(u"#FF8000")); }, QColor(0xff, 0x80, 0x00) },
        // With the override removed the movie's own colour shows.
        { "movie's own", [&] {
             control->PutProperty(FlashProperty::BGColor, com::WideString());
             putMovie(control.get(), sampleMovie());
         },
            QColor(0x12, 0x34, 0x56) },
    };
    // The cases build on each other and must run in this order. BGColor has to win over the
    // BackgroundColor set before it, and the empty BGColor has to clear what both left behind.
    for (auto& c : cases) {
        c.set();
        // grab() renders the widget even though it was never shown.
        QImage image = window->grab().toImage();
        // In the last case this pixel is outside the picture: a 400 x 300 stage fits a 320 x 200
        // window at about 267 x 200, leaving bands of some 26 pixels. The bands must take the
        // movie's colour as well.
        EXPECT_EQ(image.pixelColor(1, 1).rgb(), c.expected.rgb()) << c.what;
    }
}

}

namespace {

// Frame actions run as the control plays: this movie's third frame says
// stop(), which the control's Playing and FrameNum then show.
TEST(ControlMovie, FrameActionsRunDuringPlayback)
{
    auto moviePath = corpusPath("swfdec/image/replace-movie-shape-6.swf");
    if (!std::filesystem::exists(moviePath))
        GTEST_SKIP() << "no corpus at " << corpusPath("");
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    ASSERT_EQ(putMovie(control.get(), moviePath), com::kOk);
    ASSERT_EQ(intProperty(control.get(), FlashProperty::TotalFrames), 3);
    EXPECT_EQ(control->Play(), com::kOk);
    // One frame a second.
    EXPECT_TRUE(waitUntil([&] { return !boolProperty(control.get(), FlashProperty::Playing); }, 5000));
    // Frames count from 0, so the third frame is 2. This also catches a movie that was not playing
    // to begin with, for which the wait would end at once on frame 0.
    EXPECT_EQ(intProperty(control.get(), FlashProperty::FrameNum), 2);
}

// A frame of thousands of objects is drawn by the worker, not by the paint
// that first shows the movie: the window shows the stage's colour until the
// picture comes, and the last picture (never a blank stage) while the frame
// is drawn again after a request.
TEST(ControlWindow, AHeavyFrameComesFromTheWorker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 4096 blue squares of ten pixels, a pixel apart, from the top left.
    const std::string path = writeFile(dir.filePath("heavy.swf"), spriteTree(12));
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    QWidget* window = control->Window();
    window->resize(200, 200);
    ASSERT_EQ(putMovie(control.get(), path), com::kOk);
    const QRgb blue = qRgb(0, 0, 255);
    // Each call paints the window afresh and reads a point inside the first square, so polling it
    // shows when the picture has arrived.
    auto corner = [&] { return window->grab().toImage().pixelColor(3, 3).rgb(); };
    // The first paint must not wait for the picture. Blue here would mean that the paint had drawn
    // the whole frame itself.
    EXPECT_NE(corner(), blue);
    EXPECT_TRUE(waitUntil([&] { return corner() == blue; }, 10000));
    EXPECT_EQ(control->GotoFrame(0), com::kOk);
    // Checked straight after the request, with no wait, so a stage blanked for the new drawing
    // would be caught.
    EXPECT_EQ(corner(), blue);
}

TEST(ControlWindow, DrawsTheMovieLetterboxedAtTheWindowsSize)
{
    auto moviePath = corpusPath("swfdec/image/blend-mode-normal-8.swf");
    // The expected picture lies beside the movie, under its full name with .png added. A null
    // image is taken as a missing corpus.
    QImage reference(QString::fromStdString(moviePath + ".png"));
    if (reference.isNull())
        GTEST_SKIP() << "no corpus at " << corpusPath("");
    ControlInstance control;
    ASSERT_NE(control.get(), nullptr);
    ASSERT_EQ(putMovie(control.get(), moviePath), com::kOk);
    QWidget* window = control->Window();
    // A 240 x 240 stage in a 720 x 480 window: drawn at twice its size in
    // the middle 480 columns, bands of the background colour either side.
    window->resize(720, 480);
    QImage image = window->grab().toImage();
    ASSERT_EQ(image.size(), QSize(720, 480));
    // The picture covers columns 120 to 599. This point is well inside the left band and supplies
    // the colour; 115 and 605 lie just outside the picture's two edges, so one drawn too wide or
    // off centre would show there.
    QColor background = image.pixelColor(5, 240);
    EXPECT_EQ(image.pixelColor(115, 100).rgb(), background.rgb());
    EXPECT_EQ(image.pixelColor(605, 400).rgb(), background.rgb());

    // Allows each channel to differ by up to 8, as the picture is drawn at another size than the
    // reference: 250 against 243 passes, 250 against 241 does not.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
    };
    int mismatches = 0;
    // Samples 7, 37 and so on to 217 both ways, 64 points in all. A stage point is doubled and
    // moved right by the band, so (7, 7) is looked up at (134, 14) and (217, 217) at (554, 434).
    for (int y = 7; y < 240; y += 30) {
        for (int x = 7; x < 240; x += 30) {
            QColor expected = reference.pixelColor(x, y);
            QColor shown = image.pixelColor(120 + 2 * x, 2 * y);
            mismatches += !near(expected, shown);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}

namespace {

// Counts the paints a widget gets.
class PaintCounter final : public QObject {
public:
    // Grows only while the filter is installed, so the test decides which stretch of time is
    // counted.
    int paints { 0 };

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Lets the event go on to the widget. Returning true would swallow it, and the widget
        // would not paint.
        return false;
    }
};

}

// A movie that cannot change (halted, or one frame without scripts or
// sprites) is not drawn again at every frame tick; a playing one is.
TEST(ControlWindow, RepaintsOnlyWhatCanChange)
{
    QTemporaryDir dir;
    const std::string oneFrame = writeFile(dir.filePath("one.swf"), makeMovie(1, 30, 0x204060, 200, 100));
    const std::string manyFrames = writeFile(dir.filePath("many.swf"), makeMovie(60, 30, 0x204060, 200, 100));
    // halt calls StopPlay after loading; repaints tells whether paints are expected once loading
    // has settled.
    struct Case {
        const char* what;
        std::string movie;
        bool halt;
        bool repaints;
    };
    const Case cases[] = {
        { "one frame, playing", oneFrame, false, false },
        { "many frames, halted", manyFrames, true, false },
        { "many frames, playing", manyFrames, false, true },
    };
    // Each case gets a new control, so a halted state or a pending paint cannot carry over to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlInstance control;
        ASSERT_NE(control.get(), nullptr);
        QWidget* window = control->Window();
        window->resize(200, 100);
        // A hidden widget gets no paint events for its updates, so without this the cases that
        // expect none would pass for the wrong reason.
        window->show();
        ASSERT_EQ(putMovie(control.get(), c.movie), com::kOk);
        if (c.halt)
            control->StopPlay();
        PaintCounter counter;
        // Let the paints of loading pass first.
        waitUntil([] { return false; }, 200);
        window->installEventFilter(&counter);
        // About 15 frame ticks at 30 frames a second. With the 200 ms before, that is some 21 of
        // the 60 frames, so the playing movie is still in its first pass.
        waitUntil([] { return false; }, 500);
        window->removeEventFilter(&counter);
        if (c.repaints) {
            // Well below the 15 or so ticks, because a slow machine may drop or merge paints.
            EXPECT_GE(counter.paints, 5);
        } else {
            // Has to be exactly none: a single paint would mean that a tick still redraws a movie
            // that cannot change.
            EXPECT_EQ(counter.paints, 0);
        }
    }
}
