#include "VideoPlayerMovie.h"

#include "MovieFile.h"
#include "SoundOutput.h"

#include <velmora/control/FlvPlayerMovie.h>
#include <velmora/control/NumberText.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velmora::control {

namespace {

std::u16string secondsText(double seconds) { return QString::fromStdString(formatSeconds(seconds)).toStdU16String(); }

QImage::Format qtFormat(media::PixelLayout layout)
{
    return layout == media::PixelLayout::Bgra ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGBA8888_Premultiplied;
}

}

VideoPlayerMovie::VideoPlayerMovie(QSizeF stage, QColor background, MovieHost& host)
    : m_stage(stage)
    , m_background(background)
    , m_host(host)
{
}

VideoPlayerMovie::~VideoPlayerMovie()
{
    // Joins the engine's threads before m_context drops what they queued.
    m_playback.reset();
}

QSizeF VideoPlayerMovie::stageSize() const
{
    // The picture is letterboxed by its own shape, not the movie's stage.
    if (m_playback) {
        if (auto frame = m_playback->latestFrame(); frame && !frame->empty())
            return QSizeF(frame->width, frame->height);
    }
    return m_stage;
}

void VideoPlayerMovie::setVariable(const std::u16string& name, const std::u16string& value)
{
    if (name != kFlvUrlVariable)
        return;
    QString path = localPath(QString::fromStdU16String(value));
    if (m_playback && path == m_path) {
        // The same video again is the host's Play: it plays at normal speed
        // whatever held it (a stop, the end of the file, a seek after the
        // end). A finished video starts over; play() must see that before
        // the speed change moves the clock.
        if (m_stopped || m_playback->ended() || m_playback->paused()) {
            m_stopped = false;
            m_playback->play();
        }
        m_playback->setSpeed(1);
        return;
    }
    openVideo(path);
}

void VideoPlayerMovie::openVideo(const QString& path)
{
    m_playback.reset();
    m_path = path;
    m_stopped = false;
    m_host.clearStageMessage();

    auto& sound = m_host.soundOutput();
    flv::FlvPlaybackOptions options;
    options.mixer = &sound.mixer();
    options.output = &sound.output();
    // Called on an engine thread: carry the event over to the UI thread.
    options.onEvent = [context = &m_context, this](const flv::FlvEvent& event) {
        QMetaObject::invokeMethod(context, [this, event] { handleEvent(event); }, Qt::QueuedConnection);
    };
    m_playback = std::make_unique<flv::FlvPlayback>(std::move(options));
    // A file that cannot be played leaves a message on the stage; the
    // host's requests are still accepted.
    if (auto problem = checkMediaFile(path, MediaKind::Video)) {
        m_host.showStageMessage(*problem, QFileInfo(path).fileName());
        return;
    }
    auto opened = m_playback->open(QFile::encodeName(path).toStdString());
    if (!opened) {
        m_host.showStageMessage(StageMessage::Damaged, QFileInfo(path).fileName());
        return;
    }
    m_playback->play();
}

void VideoPlayerMovie::handleEvent(const flv::FlvEvent& event)
{
    switch (event.kind) {
    case flv::FlvEvent::Kind::Duration: {
        // Without a duration in the metadata, the time of the file's last
        // tag is the best measure there is; 0 only when that is unknown too.
        double seconds = event.seconds > 0 ? event.seconds : (m_playback ? m_playback->mediaEnd() : 0.0);
        m_host.raiseFSCommand(std::u16string(kDurationNotification), secondsText(std::max(0.0, seconds)));
        break;
    }
    case flv::FlvEvent::Kind::Position:
        m_host.raiseFSCommand(std::u16string(kPositionNotification), secondsText(event.seconds));
        break;
    case flv::FlvEvent::Kind::Frame:
        m_host.repaintStage();
        break;
    case flv::FlvEvent::Kind::Error:
        // A video stream this player cannot decode: say so while nothing
        // shows. The sound, if any, plays on.
        if (event.message.starts_with("video:") && !m_playback->latestFrame())
            m_host.showStageMessage(StageMessage::NotSupported, QFileInfo(m_path).fileName());
        break;
    case flv::FlvEvent::Kind::Ended:
        break;
    }
}

std::u16string VideoPlayerMovie::call(const ExternalCall& call)
{
    const double* number = call.numberArgument(0);
    if (call.name == kPauseVideo)
        pauseVideo();
    else if (call.name == kStopVideo)
        stopVideo();
    else if (call.name == kSeekVideo && number)
        seekTo(*number, Speed::Normal);
    else if (call.name == kFastBackVideo && number && m_playback)
        seekTo(m_playback->position() - *number, Speed::Keep);
    else if (call.name == kFastPlayVideo && number)
        fastPlay(*number);
    return std::u16string(kUndefinedReply);
}

void VideoPlayerMovie::pauseVideo()
{
    if (!m_playback)
        return;
    // A stopped video, or a paused one, plays (a finished one from the
    // start, so play() comes before the speed change moves the clock).
    if (m_stopped || m_playback->paused()) {
        m_stopped = false;
        m_playback->play();
    } else {
        m_playback->togglePause();
    }
    m_playback->setSpeed(1);
}

void VideoPlayerMovie::stopVideo()
{
    if (!m_playback)
        return;
    m_playback->setSpeed(1);
    m_playback->stop();
    m_stopped = true;
    m_host.repaintStage();
}

void VideoPlayerMovie::seekTo(double seconds, Speed speed)
{
    if (!m_playback || !std::isfinite(seconds))
        return;
    if (speed == Speed::Normal)
        m_playback->setSpeed(1);
    m_playback->seek(std::max(0.0, seconds));
}

void VideoPlayerMovie::fastPlay(double speed)
{
    if (!m_playback || !std::isfinite(speed))
        return;
    m_playback->setSpeed(std::clamp(speed, 1.0, kMaxFastSpeed));
    if (m_stopped || m_playback->paused()) {
        m_stopped = false;
        m_playback->play();
    }
}

void VideoPlayerMovie::paint(QPainter& painter, const QRectF& stage, qreal)
{
    if (!m_playback || m_stopped)
        return;
    auto frame = m_playback->latestFrame();
    if (!frame || frame->empty() || frame->stride < frame->width * 4
        || frame->pixels.size() < static_cast<std::size_t>(frame->stride) * static_cast<std::size_t>(frame->height))
        return;
    // Wraps the decoded pixels without copying; `frame` keeps them alive
    // until the painter is done with the image.
    QImage image(frame->pixels.data(), frame->width, frame->height, frame->stride, qtFormat(frame->layout));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(stage, image);
}

}
