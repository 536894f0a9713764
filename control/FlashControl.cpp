/*
 * Implements the control that the host drives by method calls and property ids. Most calls pass
 * straight to the loaded movie and still succeed when there is none. Writing the Movie property
 * and loading into layer 0 both end in replaceMovie, which drops the old movie, opens the new one
 * and raises the ready-state events around that. Events leave through raise, which keeps the
 * object alive while the host's sink runs. The view asks this object for the background, size,
 * notice and picture, so a change to any of them is followed by repaintStage.
 */
#include "FlashControl.h"

#include "MovieLoader.h"
#include "SoundOutput.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace velmora::control {

namespace {

constexpr std::int32_t kReadyLoading = 0;
constexpr std::int32_t kReadyComplete = 4;

// Reads "#RRGGBB" or "RRGGBB"; anything else gives nothing.
std::optional<std::uint32_t> parseColourText(const com::WideString& text)
{
    std::u16string_view digits(text);
    if (!digits.empty() && digits.front() == u'#')
        digits.remove_prefix(1);
    if (digits.size() != 6)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char16_t c : digits) {
        int digit = (c >= u'0' && c <= u'9') ? c - u'0'
            : (c >= u'a' && c <= u'f')       ? c - u'a' + 10
            : (c >= u'A' && c <= u'F')       ? c - u'A' + 10
                                             : -1;
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: "#FF8000" ends as 0xFF8000, with red
        // in the top byte.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

com::WideString colourText(std::uint32_t rgb)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    com::WideString text = u"#";
    // Goes from the highest digit to the lowest and keeps leading zeros, so 0x00FF80 becomes
    // "#00FF80".
    for (int shift = 20; shift >= 0; shift -= 4)
        text.push_back(kHex[(rgb >> shift) & 0xf]);
    return text;
}

std::optional<std::int32_t> asInteger(const com::Variant& value)
{
    if (auto* number = std::get_if<std::int32_t>(&value))
        return *number;
    // True becomes -1, as in COM's VARIANT_TRUE. So writing true to BackgroundColor counts as a
    // negative colour and clears the override.
    if (auto* flag = std::get_if<bool>(&value))
        return *flag ? -1 : 0;
    return std::nullopt;
}

}

FlashControl::FlashControl()
{
    m_view = new StageView(this);
}

FlashControl::~FlashControl()
{
    // The movie goes first: its worker threads may still queue work on this
    // object, which must exist until they are joined.
    m_movie.reset();
    // The host places this window in its own panel, and a Qt parent deletes its children. The
    // QPointer is null if that has happened already, which prevents a second delete.
    if (m_view) {
        m_view->detachSource();
        delete m_view.data();
    }
}

com::HResult FlashControl::QueryInterface(std::string_view iid, void** out)
{
    if (!out)
        return com::kPointer;
    *out = nullptr;
    // Both ids yield the IShockwaveFlash base pointer. The object has several bases at different
    // addresses, so the cast must come before the pointer turns into void*.
    if (com::SameGuid(iid, com::kIidUnknown) || com::SameGuid(iid, com::kIidShockwaveFlash)) {
        AddRef();
        *out = static_cast<com::IShockwaveFlash*>(this);
        return com::kOk;
    }
    return com::kNoInterface;
}

std::uint32_t FlashControl::AddRef() { return ++m_references; }

std::uint32_t FlashControl::Release()
{
    auto remaining = --m_references;
    if (remaining != 0)
        return remaining;
    // Released from inside one of our own event callbacks: the code that
    // raised it still runs on this object, so the deletion waits for the
    // event loop.
    if (m_eventDepth > 0)
        deleteLater();
    else
        delete this;
    return 0;
}

com::HResult FlashControl::Play()
{
    if (m_movie)
        m_movie->play();
    return com::kOk;
}

com::HResult FlashControl::Stop()
{
    if (m_movie)
        m_movie->stop();
    repaintStage();
    return com::kOk;
}

com::HResult FlashControl::StopPlay()
{
    if (m_movie)
        m_movie->stopPlay();
    return com::kOk;
}

com::HResult FlashControl::GotoFrame(std::int32_t frame)
{
    if (m_movie)
        m_movie->gotoFrame(frame);
    repaintStage();
    return com::kOk;
}

com::HResult FlashControl::LoadMovie(std::int32_t layer, const com::WideString& url)
{
    // Only layer 0, the main movie, exists here; loading into the layers
    // above is accepted and ignored.
    if (layer == 0)
        replaceMovie(url);
    return com::kOk;
}

com::HResult FlashControl::SetVariable(const com::WideString& name, const com::WideString& value)
{
    if (m_movie)
        m_movie->setVariable(name, value);
    return com::kOk;
}

com::HResult FlashControl::CallFunction(const com::WideString& request, com::WideString* reply)
{
    // A request that does not parse, or a call without a movie, still answers with this value and
    // kOk. The reply pointer may be null; the call runs all the same.
    com::WideString answer(kUndefinedReply);
    auto call = parseExternalCall(request);
    if (call.ok() && m_movie)
        answer = m_movie->call(call.value());
    if (reply)
        *reply = std::move(answer);
    return com::kOk;
}

com::HResult FlashControl::GetProperty(com::FlashProperty id, com::Variant* value)
{
    if (!value)
        return com::kPointer;
    using P = com::FlashProperty;
    // The explicit conversions choose which Variant alternative is stored. Without a movie both
    // frame numbers read 0 and Playing reads false.
    switch (id) {
    case P::ReadyState:
        *value = m_readyState;
        return com::kOk;
    case P::Movie:
        *value = m_movieName;
        return com::kOk;
    case P::FrameNum:
        *value = std::int32_t(m_movie ? m_movie->currentFrame() : 0);
        return com::kOk;
    case P::TotalFrames:
        *value = std::int32_t(m_movie ? m_movie->totalFrames() : 0);
        return com::kOk;
    case P::Playing:
        *value = bool(m_movie && m_movie->playing());
        return com::kOk;
    // -1 means that no override is set. Writing it back through PutProperty clears the override,
    // so a value read here can be restored as it was.
    case P::BackgroundColor:
        *value = m_backgroundOverride ? std::int32_t(*m_backgroundOverride) : std::int32_t(-1);
        return com::kOk;
    case P::BGColor:
        *value = m_backgroundOverride ? colourText(*m_backgroundOverride) : com::WideString();
        return com::kOk;
    }
    return com::kMemberNotFound;
}

com::HResult FlashControl::PutProperty(com::FlashProperty id, const com::Variant& value)
{
    using P = com::FlashProperty;
    switch (id) {
    case P::Movie: {
        auto* name = std::get_if<com::WideString>(&value);
        if (!name)
            return com::kTypeMismatch;
        replaceMovie(*name);
        return com::kOk;
    }
    case P::FrameNum: {
        auto frame = asInteger(value);
        if (!frame)
            return com::kTypeMismatch;
        return GotoFrame(*frame);
    }
    // Accepts a bool or an integer, and any non-zero number plays. False goes to StopPlay, not
    // Stop.
    case P::Playing: {
        auto playing = asInteger(value);
        if (!playing)
            return com::kTypeMismatch;
        return *playing ? Play() : StopPlay();
    }
    // The mask keeps the low 24 bits: 0x01FF8000 is stored as 0xFF8000.
    case P::BackgroundColor: {
        auto colour = asInteger(value);
        if (!colour)
            return com::kTypeMismatch;
        // A negative colour hands the background back to the movie.
        if (*colour < 0)
            m_backgroundOverride.reset();
        else
            m_backgroundOverride = static_cast<std::uint32_t>(*colour) & 0xffffff;
        repaintStage();
        return com::kOk;
    }
    case P::BGColor: {
        auto* text = std::get_if<com::WideString>(&value);
        if (!text)
            return com::kTypeMismatch;
        // An empty or unreadable text leaves the movie's own colour.
        m_backgroundOverride = parseColourText(*text);
        repaintStage();
        return com::kOk;
    }
    // Known but read-only ids fail with kFail, while an unknown id falls out of the switch to
    // kMemberNotFound.
    case P::ReadyState:
    case P::TotalFrames:
        return com::kFail;
    }
    return com::kMemberNotFound;
}

com::HResult FlashControl::Advise(com::IShockwaveFlashEvents* sink)
{
    // The sink has no reference count, so the host must keep it alive until it passes nullptr or
    // another sink.
    m_sink = sink;
    return com::kOk;
}

QWidget* FlashControl::Window() { return m_view; }

void FlashControl::replaceMovie(const com::WideString& url)
{
    m_movieName = url;
    // The old movie goes before the first event, so a host that reads TotalFrames inside that
    // callback gets 0, not the old count.
    m_movie.reset();
    setNotice(std::nullopt);
    m_readyState = kReadyLoading;
    repaintStage();
    raise(com::FlashEvent::OnReadyStateChange, { kReadyLoading });
    OpenedMovie opened = openMovie(QString::fromStdU16String(url), *this);
    m_movie = std::move(opened.movie);
    // Without a notice in the result the current one stays, so a message set through the host
    // interface during openMovie is not wiped.
    if (opened.notice)
        setNotice(std::move(opened.notice));
    m_readyState = kReadyComplete;
    repaintStage();
    raise(com::FlashEvent::OnReadyStateChange, { kReadyComplete });
}

void FlashControl::raise(com::FlashEvent event, std::initializer_list<com::Variant> arguments)
{
    if (!m_sink)
        return;
    std::vector<com::Variant> copy(arguments);
    // Keep this object alive across the callback even if the host drops
    // its last reference inside it: with the depth still raised, that
    // release defers the deletion to the event loop.
    ++m_eventDepth;
    AddRef();
    m_sink->Invoke(event, copy);
    // Must come before the depth is lowered. If the host holds the only reference and drops it in
    // the callback, the count goes 1, 2, 1 and reaches 0 here; with the depth still at 1, Release
    // then picks deleteLater, and callers such as replaceMovie can finish on a live object.
    Release();
    --m_eventDepth;
}

void FlashControl::repaintStage()
{
    if (m_view)
        m_view->update();
}

void FlashControl::raiseFSCommand(const std::u16string& command, const std::u16string& arguments)
{
    raise(com::FlashEvent::OnFSCommand, { command, arguments });
}

SoundOutput& FlashControl::soundOutput()
{
    // Created on the first request and then kept across movie changes.
    if (!m_sound)
        m_sound = std::make_unique<SoundOutput>();
    return *m_sound;
}

void FlashControl::showStageMessage(StageMessage kind, const QString& detail) { setNotice(StageNotice { kind, detail }); }

void FlashControl::clearStageMessage() { setNotice(std::nullopt); }

void FlashControl::setNotice(std::optional<StageNotice> notice)
{
    m_notice = std::move(notice);
    // Screen readers (and tests) read what the stage says from the window.
    if (m_view)
        m_view->setAccessibleDescription(m_notice ? stageMessageText(m_notice->kind) + u'\n' + m_notice->detail : QString());
    repaintStage();
}

QColor FlashControl::stageBackground() const
{
    // The host's colour wins over the movie's own, and black fills the stage when neither exists.
    if (m_backgroundOverride)
        return QColor::fromRgb(*m_backgroundOverride);
    if (m_movie)
        return m_movie->backgroundColor();
    return Qt::black;
}

QSizeF FlashControl::stageSize() const { return m_movie ? m_movie->stageSize() : QSizeF(); }

void FlashControl::paintStage(QPainter& painter, const QRectF& stage, qreal devicePixelRatio)
{
    if (m_movie)
        m_movie->paint(painter, stage, devicePixelRatio);
}

}
