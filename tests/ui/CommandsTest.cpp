// Opening media and the transport commands in both modes: each row gives the
// state to start from and the exact calls on the control that follow.

#include "FormFixture.h"
#include "Requests.h"

#include <velmora/ui/Application.h>

#include <QTimer>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using ui::TFlashForm;

namespace {

// The idle reset of the Stop command with the position bar already at 0.
const Log kReset { "Movie=1.sww", "Play", "Stop", "GotoFrame(-1)", "Stop", "BGColor=", "BackgroundColor=0" };
// Logged for a chosen file whose extension is neither of the two, and followed there by a single
// "Stop".
const std::string kRefused = "box Information|訊息|Please select one \".swf\" or \".flv\" Flash file.";

// Joins pieces of a log in order, so that expectations can reuse kReset and still be compared as
// one list.
Log Concat(std::initializer_list<Log> parts)
{
    Log all;
    for (const Log& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The two halted or paused states differ in where the fact is kept: SwfHalted is what the control
// answers to "Playing?", FlvPaused is the form's own flag.
enum class Start { Idle, SwfPlaying, SwfHalted, Flv, FlvPaused };

// A window in the given state, with the log emptied.
void Prepare(FormFixture& f, Start start)
{
    f.Create();
    switch (start) {
    case Start::Idle:
        break;
    case Start::SwfPlaying:
    case Start::SwfHalted:
        // Has to be set before opening, because Open reads it and uses it as the range of the
        // position bar.
        f.Flash().totalFrames = 100;
        f.Open(QStringLiteral("/m/a.swf"));
        // Set after opening, so the answer to "Playing?" depends on the chosen state and not on
        // the "Play" that Open sends.
        f.Flash().playing = start == Start::SwfPlaying;
        break;
    case Start::Flv:
    case Start::FlvPaused:
        f.Open(QStringLiteral("/v/a.flv"));
        // Goes through the real command so that the form sets its own paused flag.
        if (start == Start::FlvPaused)
            f.Run(&TFlashForm::PauseToolButtonClick);
        break;
    }
    // Opening a SWF movie starts the timer. It is stopped so that a tick cannot add calls to the
    // log; a test that needs it running starts it again.
    f.Form().Timer->stop();
    f.Take();
}

}

TEST(OpenCommand, EachKindOfChoice)
{
    struct Row {
        const char* name;
        // No value stands for a cancelled dialog.
        std::optional<QString> answer;
        bool flvPlayerMoviePresent;
        // "%F" stands for the program folder.
        Log expected;
        bool swfMode;
        const char* fileName;
        bool timer;
    };
    // The table is built before any fixture exists, so the real folder is not known yet and is
    // filled in for each row.
    const QString folder = QStringLiteral("%F");
    // Any choice but a cancelled one runs the reset first, even if the file is then refused.
    // Extensions match in either case, and only the last one in the file name counts:
    // "movie.swf.bak" and a folder called "clips.flv" do not qualify. With the player movie
    // missing, the form has already gone over to FLV mode and taken the new name when the box
    // appears.
    const Row rows[] = {
        { "cancelled", std::nullopt, true, { "dialog" }, true, "1.sww", false },
        { "swf", QStringLiteral("/m/Movie.SWF"), true,
            Concat({ { "dialog" }, kReset, { "Movie=/m/Movie.SWF", "TotalFrames?", "Stop", "Play" } }), true, "/m/Movie.SWF",
            true },
        { "flv", QStringLiteral("/v/影片.Flv"), true,
            Concat({ { "dialog" }, kReset,
                { "LoadMovie(0,%F/Flash10i.dll)", "post 513(0,0) to control", "SetVariable(flv_url,/v/影片.Flv)" } }),
            false, "/v/影片.Flv", false },
        { "flv, player movie missing", QStringLiteral("/v/CLIP.FLV"), false,
            Concat({ { "dialog" }, kReset, { "box Error|錯誤|Can't find \"%F/Flash10i.dll\", please re-install software." } }),
            false, "/v/CLIP.FLV", false },
        { "other extension", QStringLiteral("/m/movie.swf.bak"), true, Concat({ { "dialog" }, kReset, { kRefused, "Stop" } }),
            true, "1.sww", false },
        { "short extension", QStringLiteral("/m/movie.sw"), true, Concat({ { "dialog" }, kReset, { kRefused, "Stop" } }),
            true, "1.sww", false },
        { "no extension", QStringLiteral("/m/movie"), true, Concat({ { "dialog" }, kReset, { kRefused, "Stop" } }), true,
            "1.sww", false },
        { "full stop only in a folder", QStringLiteral("/v/clips.flv/movie"), true,
            Concat({ { "dialog" }, kReset, { kRefused, "Stop" } }), true, "1.sww", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture f;
        f.flvPlayerMoviePresent = row.flvPlayerMoviePresent;
        f.Create();
        // Different from 100, the range the bar has without a movie, so the check at the end can
        // tell whether it was set.
        f.Flash().totalFrames = 250;
        f.Take();
        f.dialog->answers.push_back(row.answer);
        f.Run(&TFlashForm::OpenToolButtonClick);

        // A copy, since the rows are const. One replacement per line is enough: no expected line
        // contains the placeholder twice.
        Log expected = row.expected;
        for (std::string& line : expected) {
            if (auto at = line.find("%F"); at != std::string::npos)
                line.replace(at, 2, f.programFolder.path().toStdString());
        }
        EXPECT_EQ(f.Take(), expected);
        auto& form = f.Form();
        EXPECT_EQ(form.FSwfMode, row.swfMode);
        EXPECT_FALSE(form.FVideoPaused);
        EXPECT_EQ(form.FFileName, QString::fromUtf8(row.fileName));
        EXPECT_EQ(form.Timer->isActive(), row.timer);
        EXPECT_EQ(form.FPosBar->Position(), 0);
        // Only a SWF movie sets the range.
        EXPECT_EQ(form.FPosBar->Max(), row.timer ? 250 : 100);
    }
}

TEST(OpenCommand, CancelLeavesAPlayingMovieAlone)
{
    FormFixture f;
    Prepare(f, Start::SwfPlaying);
    // A position other than 0, so that a reset would show. Moving the bar can itself call the
    // control, which is why the log is emptied again before the command.
    f.Form().FPosBar->SetPosition(40);
    f.Form().Timer->start();
    f.Take();
    // No answer is queued here, and the dialog then counts as cancelled.
    f.Run(&TFlashForm::OpenToolButtonClick);
    EXPECT_EQ(f.Take(), (Log { "dialog" }));
    EXPECT_EQ(f.Form().FPosBar->Position(), 40);
    EXPECT_TRUE(f.Form().Timer->isActive());
    EXPECT_EQ(f.Form().FFileName, QStringLiteral("/m/a.swf"));
}

TEST(OpenCommand, SwfWhileAVideoPlaysStopsTheVideoFirst)
{
    FormFixture f;
    Prepare(f, Start::Flv);
    f.Flash().totalFrames = 12;
    f.Open(QStringLiteral("/m/b.swf"));
    // The two video requests need the player movie still loaded, so they come before the reset
    // replaces it.
    EXPECT_EQ(f.Take(),
        Concat({ { "dialog", kPauseVideo, kStopVideo }, kReset, { "Movie=/m/b.swf", "TotalFrames?", "Stop", "Play" } }));
    EXPECT_TRUE(f.Form().FSwfMode);
    EXPECT_EQ(f.Form().FPosBar->Max(), 12);
}

TEST(OpenCommand, ReadyStateChangesResetTheBackgroundInSwfModeOnly)
{
    FormFixture f;
    // Set before the window is created, so it holds for every movie assigned from then on.
    f.readyStateOnMovie = true;
    Prepare(f, Start::Flv);
    // The Stop command replaces the player movie while the mode is still
    // FLV: nothing; the new SWF movie raises them in SWF mode.
    f.Open(QStringLiteral("/m/b.swf"));
    // The calls made for one change of ready state. They are expected twice because assigning the
    // new movie raises two changes.
    const Log background { "BackgroundColor=-1", "BGColor=" };
    EXPECT_EQ(f.Take(),
        Concat({ { "dialog", kPauseVideo, kStopVideo, "Movie=1.sww", "Play", "Stop", "GotoFrame(-1)", "Stop", "BGColor=",
                     "BackgroundColor=0", "Movie=/m/b.swf" },
            background, background, { "TotalFrames?", "Stop", "Play" } }));
}

TEST(OpenCommand, FailedCallEndsTheCommandAtThatStep)
{
    FormFixture f;
    Prepare(f, Start::Idle);
    // Failures are keyed by the call. The failing call is still logged, so the log shows how far
    // the command came: no "Stop" or "Play" follows, and the timer is not started.
    f.Flash().failures["TotalFrames?"] = com::kFail;
    f.Open(QStringLiteral("/m/a.swf"));
    EXPECT_EQ(f.Take(),
        Concat({ { "dialog" }, kReset,
            { "Movie=/m/a.swf", "TotalFrames?", "box Error|Velmora|Shockwave Flash Object, TotalFrames: Unspecified error." } }));
    // Opening a SWF file from the idle state never leaves SWF mode, so the failure leaves the mode
    // as it was.
    EXPECT_TRUE(f.Form().FSwfMode);
    EXPECT_FALSE(f.Form().Timer->isActive());
}

TEST(TransportCommands, EachCommandInEachState)
{
    using Command = void (TFlashForm::*)(QObject*);
    // The commands run in order on one window and their calls add up in a single log. The two
    // flags are checked after the last command.
    struct Row {
        const char* name;
        Start start;
        std::vector<Command> commands;
        Log expected;
        bool swfMode;
        bool videoPaused;
    };
    const Command play = &TFlashForm::PlayToolButtonClick;
    const Command pause = &TFlashForm::PauseToolButtonClick;
    const Command stop = &TFlashForm::StopToolButtonClick;
    const Command back = &TFlashForm::FastBackToolButtonClick;
    const Command forward = &TFlashForm::FastPlayToolButtonClick;
    // Pausing and resuming a video send the same request, so the form's flag has to decide which
    // one is meant. In "flv pause, play, play" the pause sets the flag, the first play sends the
    // request again and clears it, and the second finds no pause and sets flv_url anew. Fast back
    // leaves the flag set, so a play after it resumes; fast play clears it. A second stop finds
    // SWF mode and sends only the reset.
    const Row rows[] = {
        { "idle play", Start::Idle, { play }, { "Movie?" }, true, false },
        { "idle pause", Start::Idle, { pause }, { "Movie?" }, true, false },
        { "idle fast back and fast play", Start::Idle, { back, forward }, {}, true, false },
        { "idle stop", Start::Idle, { stop }, kReset, true, false },
        { "swf playing: play", Start::SwfPlaying, { play }, { "Movie?", "Playing?" }, true, false },
        { "swf playing: pause", Start::SwfPlaying, { pause }, { "Movie?", "Playing?", "StopPlay" }, true, false },
        { "swf halted: play", Start::SwfHalted, { play }, { "Movie?", "Playing?", "Play" }, true, false },
        { "swf halted: pause", Start::SwfHalted, { pause }, { "Movie?", "Playing?" }, true, false },
        { "swf: fast back and fast play", Start::SwfPlaying, { back, forward }, {}, true, false },
        { "flv play", Start::Flv, { play }, { "SetVariable(flv_url,/v/a.flv)" }, false, false },
        { "flv pause", Start::Flv, { pause }, { kPauseVideo }, false, true },
        { "flv fast back, fast play", Start::Flv, { back, forward }, { FastBack(10), FastPlay(3) }, false, false },
        { "flv stop", Start::Flv, { stop }, Concat({ { kPauseVideo, kStopVideo }, kReset }), true, false },
        { "flv stop twice", Start::Flv, { stop, stop }, Concat({ { kPauseVideo, kStopVideo }, kReset, kReset }), true,
            false },
        // Play only resumes and Pause only pauses, by the host's paused flag.
        { "flv pause, play, play", Start::Flv, { pause, play, play },
            { kPauseVideo, kPauseVideo, "SetVariable(flv_url,/v/a.flv)" }, false, false },
        { "flv pause, pause", Start::Flv, { pause, pause }, { kPauseVideo }, false, true },
        { "flv play, pause, pause, play", Start::Flv, { play, pause, pause, play },
            { "SetVariable(flv_url,/v/a.flv)", kPauseVideo, kPauseVideo }, false, false },
        { "flv paused: fast back then play", Start::FlvPaused, { back, play }, { FastBack(10), kPauseVideo }, false, false },
        // Fast play sets a paused video going, so Pause pauses it after.
        { "flv paused: fast play then pause", Start::FlvPaused, { forward, pause }, { FastPlay(3), kPauseVideo }, false,
            true },
        { "flv paused: fast play then play", Start::FlvPaused, { forward, play },
            { FastPlay(3), "SetVariable(flv_url,/v/a.flv)" }, false, false },
        { "flv paused: stop", Start::FlvPaused, { stop }, Concat({ { kPauseVideo, kStopVideo }, kReset }), true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FormFixture f;
        Prepare(f, row.start);
        for (Command command : row.commands)
            f.Run(command);
        EXPECT_EQ(f.Take(), row.expected);
        EXPECT_EQ(f.Form().FSwfMode, row.swfMode);
        EXPECT_EQ(f.Form().FVideoPaused, row.videoPaused);
    }
}

TEST(TransportCommands, StopMovesTheBarBeforeTheTimerGoesOff)
{
    FormFixture f;
    Prepare(f, Start::SwfHalted);
    // With the bar away from 0, Stop has to move it, and the change adds "Playing?" and
    // "GotoFrame(0)" to the calls of kReset.
    f.Form().FPosBar->SetPosition(5);
    f.Form().Timer->start();
    f.Take();
    bool timerOnAtChange = false;
    // Looks at the timer while the control is being called, since afterwards it is off either way.
    // Each run overwrites the value, so the last "GotoFrame" decides: the one to 0, caused by the
    // bar.
    f.Flash().during["GotoFrame"] = [&] { timerOnAtChange = f.Form().Timer->isActive(); };
    f.Run(&TFlashForm::StopToolButtonClick);
    EXPECT_EQ(f.Take(),
        (Log { "Movie=1.sww", "Play", "Stop", "GotoFrame(-1)", "Stop", "Playing?", "GotoFrame(0)", "BGColor=",
            "BackgroundColor=0" }));
    EXPECT_TRUE(timerOnAtChange);
    EXPECT_FALSE(f.Form().Timer->isActive());
    // Stop puts the idle movie into the control but keeps the chosen file name and the range of
    // the bar.
    EXPECT_EQ(f.Form().FFileName, QStringLiteral("/m/a.swf"));
    EXPECT_EQ(f.Form().FPosBar->Max(), 100);
}

TEST(TransportCommands, StopInFlvModeMovesTheBarWhileStillInFlvMode)
{
    FormFixture f;
    Prepare(f, Start::Flv);
    f.Notify(QStringLiteral("1"), QStringLiteral("7"));
    f.Take();
    // If the mode changed before the bar moved, the change event would be handled as for a SWF
    // movie, where the test above shows it seeking.
    f.Run(&TFlashForm::StopToolButtonClick);
    // The change event finds FLV mode without a press: no seek, no frame.
    EXPECT_EQ(f.Take(), Concat({ { kPauseVideo, kStopVideo }, kReset }));
}

TEST(TransportCommands, FailedRequestLeavesStopUndoneAndThePlayerInFlvMode)
{
    FormFixture f;
    Prepare(f, Start::Flv);
    // Stays in force for the rest of the test, so the Stop that Open runs fails in the same way as
    // the first.
    f.Flash().failures["CallFunction"] = com::kFail;
    f.Run(&TFlashForm::StopToolButtonClick);
    // Pausing is the first request of Stop. When it fails, neither the stop request nor the reset
    // is sent, and the mode is not changed.
    EXPECT_EQ(f.Take(), (Log { kPauseVideo, "box Error|Velmora|Shockwave Flash Object, CallFunction: Unspecified error." }));
    EXPECT_FALSE(f.Form().FSwfMode);
    // Open runs Stop first and ends with it.
    f.Open(QStringLiteral("/m/a.swf"));
    // The file was chosen, but no "Movie=" follows: the failed Stop ends Open before it takes the
    // new name or loads anything.
    EXPECT_EQ(f.Take(),
        (Log { "dialog", kPauseVideo, "box Error|Velmora|Shockwave Flash Object, CallFunction: Unspecified error." }));
    EXPECT_EQ(f.Form().FFileName, QStringLiteral("/v/a.flv"));
}
