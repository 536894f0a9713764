// The control wrapper: creation by factory, calls and properties forwarded to
// the control, failed statuses turned into errors, events routed to handlers.

#include "FakeFlash.h"

#include <velmora/flash/ShockwaveFlashObjects_TLB.h>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using test::FakeFlash;
using test::Log;

namespace {

// One wrapper around one fake control, with the log they are checked by. Members are destroyed in
// reverse order, so the wrapper goes first and can still disconnect from and release a living
// fake.
struct Wrapped {
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<FakeFlash> fake = std::make_unique<FakeFlash>(log);
    std::unique_ptr<flash::TShockwaveFlash> flash;

    Wrapped()
    {
        // The factory hands over the pointer without AddRef. The fake starts with one reference,
        // and that one becomes the wrapper's to release. The lambda captures this, so a Wrapped
        // has to stay where it was built.
        flash = std::make_unique<flash::TShockwaveFlash>(nullptr, [this](com::IUnknown** out) {
            *out = fake.get();
            return com::kOk;
        });
    }
};

}

TEST(ShockwaveFlash, ForwardsEveryMethodAndPropertyAndQueriesTheInterfaceOnce)
{
    Wrapped w;
    // The three values differ from the fake's defaults of 0, 0 and false, so a getter that
    // returned a default instead of asking the control would be noticed.
    w.fake->frameNum = 7;
    w.fake->totalFrames = 120;
    w.fake->playing = true;
    w.flash->Play();
    w.flash->Stop();
    w.flash->StopPlay();
    w.flash->GotoFrame(-1);
    w.flash->LoadMovie(0, QStringLiteral("/p/Flash10i.dll"));
    w.flash->SetVariable(QStringLiteral("flv_url"), QStringLiteral("/v/影片.flv"));
    EXPECT_EQ(w.flash->CallFunction(QStringLiteral("<invoke/>")), QStringLiteral("<undefined/>"));
    w.flash->SetMovie(QStringLiteral("1.sww"));
    EXPECT_EQ(w.flash->Movie(), QStringLiteral("1.sww"));
    EXPECT_EQ(w.flash->FrameNum(), 7);
    EXPECT_EQ(w.flash->TotalFrames(), 120);
    EXPECT_TRUE(w.flash->Playing());
    w.flash->SetBackgroundColor(-1);
    w.flash->SetBGColor(QString());

    // The whole log is compared, so an extra, missing or reordered call fails. Reads end in a
    // question mark and writes contain an equals sign; the null QString arrives as empty text,
    // which leaves nothing after "BGColor=".
    const Log expected { "Play", "Stop", "StopPlay", "GotoFrame(-1)", "LoadMovie(0,/p/Flash10i.dll)",
        "SetVariable(flv_url,/v/影片.flv)", "CallFunction(<invoke/>)", "Movie=1.sww", "Movie?", "FrameNum?",
        "TotalFrames?", "Playing?", "BackgroundColor=-1", "BGColor=" };
    EXPECT_EQ(*w.log, expected);
    // Fourteen calls were made, yet the interface was asked for once: the wrapper has to keep the
    // pointer it got at creation.
    EXPECT_EQ(w.fake->queryInterfaceCalls, 1);
    EXPECT_EQ(w.flash->Window(), w.fake->Window());
}

TEST(ShockwaveFlash, FailedStatusEndsTheCallWithAnError)
{
    struct Case {
        const char* failing;
        std::function<void(flash::TShockwaveFlash&)> call;
    };
    // The first field is the fake's log name without arguments, so "GotoFrame" matches the logged
    // "GotoFrame(3)". The cases cover plain methods, one with a reply, a property write and
    // property reads.
    const Case cases[] = {
        { "Play", [](auto& f) { f.Play(); } },
        { "GotoFrame", [](auto& f) { f.GotoFrame(3); } },
        { "CallFunction", [](auto& f) { f.CallFunction(QStringLiteral("x")); } },
        { "Movie=", [](auto& f) { f.SetMovie(QStringLiteral("a.swf")); } },
        { "Playing?", [](auto& f) { f.Playing(); } },
        { "TotalFrames?", [](auto& f) { f.TotalFrames(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // A new pair for each case keeps an injected failure from leaking into the next one, and
        // the failure is set only after creation has succeeded.
        Wrapped w;
        w.fake->failures[c.failing] = com::kFail;
        try {
            c.call(*w.flash);
            // Reached only when the call returns normally, which would mean that the failed status
            // was swallowed.
            ADD_FAILURE() << "no error";
        } catch (const flash::EOleError& e) {
            EXPECT_EQ(e.ErrorCode(), com::kFail);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("Unspecified error"))) << e.Message().toStdString();
        }
    }
}

TEST(ShockwaveFlash, CreationFailsWithAnErrorAndReleasesWhatItGot)
{
    EXPECT_THROW(flash::TShockwaveFlash(nullptr,
                     [](com::IUnknown** out) {
                         *out = nullptr;
                         return com::kClassNotRegistered;
                     }),
        flash::EOleError);
    // An empty factory must be noticed before it is called; calling an empty std::function would
    // throw std::bad_function_call, which this check does not accept.
    EXPECT_THROW(flash::TShockwaveFlash(nullptr, flash::ControlFactory {}), flash::EOleError);

    // An object without IShockwaveFlash is let go again.
    struct NotFlash final : com::IUnknown {
        // Starts at 1 for the reference the factory gives away. The object lives on the stack, so
        // Release only counts and the total can still be read afterwards.
        int refs = 1;
        com::HResult QueryInterface(std::string_view, void** out) override
        {
            *out = nullptr;
            return com::kNoInterface;
        }
        std::uint32_t AddRef() override { return ++refs; }
        std::uint32_t Release() override { return --refs; }
    } notFlash;
    EXPECT_THROW(flash::TShockwaveFlash(nullptr,
                     [&](com::IUnknown** out) {
                         *out = &notFlash;
                         return com::kOk;
                     }),
        flash::EOleError);
    EXPECT_EQ(notFlash.refs, 0);
}

TEST(ShockwaveFlash, DestructionDisconnectsAndReleasesEveryReference)
{
    Wrapped w;
    EXPECT_NE(w.fake->sink, nullptr);
    w.flash.reset();
    // A sink left behind would let the control raise events into a destroyed wrapper.
    EXPECT_EQ(w.fake->sink, nullptr);
    // Zero means that the factory's reference and each one added later were all given back.
    EXPECT_EQ(w.fake->references, 0u);
    EXPECT_TRUE(w.fake->destroyed);
}

TEST(ShockwaveFlash, RoutesItsTwoEventsAndKeepsHandlerErrorsFromTheControl)
{
    Wrapped w;
    Log seen;
    w.flash->OnReadyStateChange = [&](flash::TShockwaveFlash* sender, int state) {
        EXPECT_EQ(sender, w.flash.get());
        seen.push_back("ready " + std::to_string(state));
    };
    w.flash->OnFSCommand = [&](flash::TShockwaveFlash*, const QString& command, const QString& args) {
        seen.push_back("fs " + command.toStdString() + " " + args.toStdString());
        if (command == QStringLiteral("boom"))
            throw flash::Exception(QStringLiteral("handler failed"));
    };
    std::exception_ptr reported;
    w.flash->OnEventError = [&](std::exception_ptr error) { reported = error; };

    w.fake->Raise(com::FlashEvent::OnReadyStateChange, { std::int32_t { 4 } });
    w.fake->FSCommand(QStringLiteral("1"), QStringLiteral("2.5"));
    // These two events have no handler in the wrapper and must pass without a trace in seen.
    w.fake->Raise(com::FlashEvent::OnProgress, { std::int32_t { 50 } });
    w.fake->Raise(com::FlashEvent::OnFlashCall, { std::u16string(u"<invoke/>") });
    // Arguments of the wrong kind or number are dropped.
    w.fake->Raise(com::FlashEvent::OnFSCommand, { std::int32_t { 1 } });
    w.fake->Raise(com::FlashEvent::OnReadyStateChange, {});
    // Six events were raised and only the first two reached a handler. This is checked before the
    // "boom" command, which would add a third line.
    EXPECT_EQ(seen, (Log { "ready 4", "fs 1 2.5" }));

    // The handler throws while the control is still inside its event call. The wrapper has to
    // catch that and pass it to OnEventError, so nothing unwinds through the control.
    EXPECT_NO_THROW(w.fake->FSCommand(QStringLiteral("boom"), QString()));
    // This has to stop the test on failure, since rethrowing a null exception_ptr is undefined.
    ASSERT_TRUE(reported);
    EXPECT_THROW(std::rethrow_exception(reported), flash::Exception);
}
