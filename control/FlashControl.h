#pragma once
// The Shockwave Flash control object: the COM face that the host drives,
// the window it shows and the movie loaded into layer 0.
//
// Events go to the host's sink synchronously, on the UI thread, from inside
// the call that caused them. Writing Movie (or LoadMovie into layer 0) raises
// OnReadyStateChange twice before it returns: 0 (loading) when the old movie
// is gone, 4 (complete) once the new one is in place, even when the name
// names no file or the file does not load (nothing shows then). So the host
// reads TotalFrames right after the write and sees the new movie's count.

#include "LoadedMovie.h"
#include "ModuleState.h"
#include "StageView.h"

#include <velmora/contract/ShockwaveFlash.h>

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>

namespace velmora::control {

class FlashControl final
    : public QObject
    , public com::IShockwaveFlash
    , private MovieHost
    , private StageSource {
    Q_OBJECT
public:
    // Starts with one reference, owned by the creator.
    FlashControl();

    com::HResult QueryInterface(std::string_view iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    com::HResult Play() override;
    com::HResult Stop() override;
    com::HResult StopPlay() override;
    com::HResult GotoFrame(std::int32_t frame) override;
    com::HResult LoadMovie(std::int32_t layer, const com::WideString& url) override;
    com::HResult SetVariable(const com::WideString& name, const com::WideString& value) override;
    com::HResult CallFunction(const com::WideString& request, com::WideString* reply) override;
    com::HResult GetProperty(com::FlashProperty id, com::Variant* value) override;
    com::HResult PutProperty(com::FlashProperty id, const com::Variant& value) override;
    com::HResult Advise(com::IShockwaveFlashEvents* sink) override;
    QWidget* Window() override;

private:
    ~FlashControl() override;

    void replaceMovie(const com::WideString& url);
    void raise(com::FlashEvent event, std::initializer_list<com::Variant> arguments);

    // MovieHost
    void repaintStage() override;
    void raiseFSCommand(const std::u16string& command, const std::u16string& arguments) override;
    SoundOutput& soundOutput() override;
    void showStageMessage(StageMessage kind, const QString& detail) override;
    void clearStageMessage() override;
    void setNotice(std::optional<StageNotice> notice);

    // StageSource
    QColor stageBackground() const override;
    QSizeF stageSize() const override;
    void paintStage(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) override;
    const StageNotice* stageNotice() const override { return m_notice ? &*m_notice : nullptr; }
    LoadedMovie* stageMovie() override { return m_movie.get(); }

    ModuleObject m_moduleObject;
    std::atomic<std::uint32_t> m_references { 1 };
    int m_eventDepth { 0 };

    // Declared before the movie: the movie's sounds play through it.
    std::unique_ptr<SoundOutput> m_sound;
    com::WideString m_movieName;
    std::int32_t m_readyState { 4 };
    std::unique_ptr<LoadedMovie> m_movie;
    // 0xRRGGBB set through BackgroundColor or BGColor; without it the
    // movie's own colour shows.
    std::optional<std::uint32_t> m_backgroundOverride;
    // What the stage says instead of showing a movie.
    std::optional<StageNotice> m_notice;
    com::IShockwaveFlashEvents* m_sink { nullptr };
    QPointer<StageView> m_view;
};

}
