#pragma once
// The control's built-in FLV player: what layer 0 runs when the loaded movie
// is the FLV player movie. The host names the video in the variable
// `flv_url` and drives it with ExternalInterface requests:
//
//   pauseVideo        toggles pause (resumes a stopped or finished video)
//   stopVideo         stops and returns to the start; no picture shows
//   seekVideo N       goes to second N, keeping paused or playing
//   fastBackVideo N   goes N seconds back, keeping paused or playing
//   fastPlayVideo N   plays at N times speed, picture only, sound muted,
//                     until the next pauseVideo, seekVideo or repeated
//                     flv_url; N is taken between 1 and 16
//
// Setting `flv_url` to the video already open returns to normal speed and
// starts it again if it was stopped or had finished; another name opens
// that file and plays it from the start.
//
// It reports through FSCommand: "2" with the duration in seconds once the
// file is open (from the file's metadata, or else the time of its last tag;
// "0.0" when neither is known), and "1"
// with the playing position in seconds a few times a second while playing
// and after every jump. Decoding runs on the FLV engine's own threads; its
// events are carried over to the UI thread before they reach the host.
//
// A video that cannot be played (no such file, not an FLV, damaged, or a
// picture format this player cannot decode) leaves a message on the stage.

#include "LoadedMovie.h"

#include <velmora/flv/FlvPlayback.h>

#include <QObject>

#include <memory>

namespace velmora::control {

class VideoPlayerMovie final : public LoadedMovie {
public:
    VideoPlayerMovie(QSizeF stage, QColor background, MovieHost& host);
    ~VideoPlayerMovie() override;

    QSizeF stageSize() const override;
    QColor backgroundColor() const override { return m_background; }
    // One frame, which always shows the video.
    int totalFrames() const override { return 1; }
    int currentFrame() const override { return 0; }
    bool playing() const override { return m_playing; }
    void play() override { m_playing = true; }
    void stop() override { m_playing = false; }
    void stopPlay() override { m_playing = false; }
    void gotoFrame(int) override { }
    void setVariable(const std::u16string& name, const std::u16string& value) override;
    std::u16string call(const ExternalCall& call) override;
    void paint(QPainter& painter, const QRectF& stage, qreal devicePixelRatio) override;

    static constexpr double kMaxFastSpeed = 16;

private:
    void openVideo(const QString& path);
    void handleEvent(const flv::FlvEvent& event);
    void pauseVideo();
    void stopVideo();
    enum class Speed {
        Normal,
        Keep,
    };
    void seekTo(double seconds, Speed speed);
    void fastPlay(double speed);

    QSizeF m_stage;
    QColor m_background;
    MovieHost& m_host;
    bool m_playing { true };
    QString m_path;
    bool m_stopped { false };
    // Queued work from the engine's threads targets this object, so it is
    // dropped with the movie. Declared before the playback: the playback's
    // threads are joined first, then this object goes with what they queued.
    QObject m_context;
    std::unique_ptr<flv::FlvPlayback> m_playback;
};

}
