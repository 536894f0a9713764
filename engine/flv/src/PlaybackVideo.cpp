// The video thread: decodes packets and converts each picture to the display
// format, feeding a short queue that the presenter empties on time.

#include "PlaybackImpl.h"

#include <velmora/media/ImageConverter.h>
#include <velmora/media/VideoDecoder.h>

#include <cmath>
#include <limits>

namespace velmora::flv {

namespace {

// A picture this far behind the clock is not worth converting, as long as
// something is still shown now and then.
constexpr std::int64_t kLateMs = 100;
// With a cap of 4, a decoder that stays behind still gets every fifth late picture converted, so
// the display never freezes completely.
constexpr int kMaxDropsInARow = 4;

// Belongs to the video thread: videoLoop() makes the one instance and makes every call, so its own
// fields need no lock. The playback mutex is taken only around the shared queue, clock, state and
// events, not while decoding or converting.
class VideoPath {
public:
    explicit VideoPath(FlvPlayback::Impl& playback)
        : m_playback(playback)
    {
    }

    void flush(std::int64_t discardBeforeMs)
    {
        if (m_decoder)
            m_decoder->reset();
        // Pictures before this time are still decoded, because later ones may refer to them, but
        // drain() does not show them. With 5200, a key frame at 5000 is decoded and skipped, and
        // the picture at 5200 is the first one kept.
        m_discardBeforeMs = discardBeforeMs;
    }

    void end(std::uint64_t generation)
    {
        if (m_decoder) {
            m_decoder->sendEndOfStream();
            drain(generation);
            // A decoder that was told the stream ended takes no more packets until it is reset,
            // and playback may seek back and go on.
            m_decoder->reset();
        }
    }

    void decode(VideoPacket& packet, std::uint64_t generation)
    {
        if (packet.avcSequenceHeader) {
            // A repeated, identical header must not rebuild the decoder, which would lose the
            // reference pictures that the following inter frames need.
            if (m_decoder && m_codec == 7 && packet.data == m_avcConfig)
                return;
            // Stored before create(), which copies it into the new decoder's configuration.
            m_avcConfig = packet.data;
            create(7);
            return;
        }
        if (packet.infoFrame || packet.data.empty())
            return;
        // The other codecs have no header packet, so their decoder is made from the first picture,
        // or again when the codec id changes.
        if (!m_decoder || packet.codecId != m_codec) {
            if (packet.codecId == 7 && m_avcConfig.empty())
                return; // pictures before their configuration: nothing to decode them with
            create(packet.codecId);
        }
        if (!m_decoder)
            return;
        auto kind = packet.keyFrame ? media::PacketKind::Key : media::PacketKind::Inter;
        if (!m_decoder->send(packet.data, packet.timestampMs, kind).ok())
            return; // a corrupt packet: skip it
        drain(generation);
    }

private:
    void create(unsigned codecId)
    {
        m_codec = codecId;
        // Destroys the old decoder first, so that a failure below leaves null, which decode()
        // checks, and not a decoder for the wrong codec.
        m_decoder.reset();
        auto codec = media::videoCodecFromId(codecId);
        if (!codec) {
            reportOnce("unsupported video codec " + std::to_string(codecId));
            return;
        }
        media::VideoDecoderConfig config { *codec, media::VideoFraming::Flv, {}, 1 };
        if (*codec == media::VideoCodec::Avc)
            config.extradata = m_avcConfig;
        auto decoder = media::VideoDecoder::create(config);
        if (!decoder.ok()) {
            reportOnce(decoder.error().message);
            return;
        }
        m_decoder = decoder.release_value();
    }

    bool late(std::int64_t timestampMs)
    {
        std::lock_guard lock(m_playback.mutex);
        // While paused, or when a picture has been asked for, even an old picture has to reach the
        // screen.
        if (m_playback.showNextFrame || m_playback.state != PlayState::Playing)
            return false;
        auto clockMs = static_cast<std::int64_t>(std::llround(m_playback.clock.now() * 1000.0));
        // With the clock at 2.5 s, a picture at 2400 ms is kept and one at 2399 ms is late.
        return timestampMs < clockMs - kLateMs;
    }

    void drain(std::uint64_t generation)
    {
        while (m_decoder->receive(m_frame)) {
            std::int64_t timestamp = m_frame.timestampMs();
            if (timestamp < m_discardBeforeMs)
                continue;
            if (m_dropsInARow < kMaxDropsInARow && late(timestamp)) {
                ++m_dropsInARow;
                continue;
            }
            m_dropsInARow = 0;
            // The queue shares ownership of the image after publish(), so each picture needs its
            // own and no buffer is reused here.
            auto image = std::make_shared<media::VideoImage>();
            media::ImageSpec spec { m_playback.frameWidth.load(), m_playback.frameHeight.load(),
                m_playback.options.frameSpec.layout };
            if (!m_converter.convert(m_frame, spec, *image).ok())
                continue;
            if (!publish(std::move(image), generation))
                return;
        }
    }

    // Waits for room in the frame queue; false when a seek or stop made the
    // picture stale.
    bool publish(std::shared_ptr<media::VideoImage> image, std::uint64_t generation)
    {
        std::unique_lock lock(m_playback.mutex);
        // The wait releases the mutex, so the presenter can empty the queue meanwhile. Code that
        // takes a frame, changes the generation or sets quit has to notify videoWake, or this
        // thread sleeps on.
        m_playback.videoWake.wait(lock, [&] {
            return m_playback.quit || m_playback.generation != generation
                || m_playback.frames.size() < kMaxQueuedFrames;
        });
        // Tested under the same lock as the push, so a picture from before a seek cannot slip into
        // the new queue.
        if (m_playback.quit || m_playback.generation != generation)
            return false;
        m_playback.frames.push_back(std::move(image));
        ++m_playback.presenterKick;
        m_playback.presenterWake.notify_one();
        return true;
    }

    void reportOnce(const std::string& message)
    {
        if (m_reported)
            return;
        m_reported = true;
        std::lock_guard lock(m_playback.mutex);
        m_playback.postEvent(FlvEvent::Kind::Error, 0, "video: " + message);
    }

    FlvPlayback::Impl& m_playback;
    std::unique_ptr<media::VideoDecoder> m_decoder;
    unsigned m_codec { 0 };
    std::vector<std::uint8_t> m_avcConfig;
    media::DecodedVideoFrame m_frame;
    media::ImageConverter m_converter;
    // The lowest value discards nothing until the first flush sets a real limit.
    std::int64_t m_discardBeforeMs { std::numeric_limits<std::int64_t>::min() };
    int m_dropsInARow { 0 };
    bool m_reported { false };
};

}

void FlvPlayback::Impl::videoLoop()
{
    VideoPath path(*this);
    for (;;) {
        VideoPacket packet;
        std::uint64_t myGeneration = 0;
        {
            std::unique_lock lock(mutex);
            videoWake.wait(lock, [&] { return quit || !packets.empty(); });
            if (quit)
                return;
            packet = std::move(packets.front());
            packets.pop_front();
            // Clamped because the counter is unsigned: taking 300 from 100 gives 0 and does not
            // wrap round.
            packetBytes -= std::min(packetBytes, packet.data.size());
            // Read under the same lock as the packet, so a seek that comes during decoding is
            // noticed as a changed number.
            myGeneration = generation;
            readerWake.notify_one();
        }
        switch (packet.kind) {
        case VideoPacket::Kind::Flush:
            path.flush(packet.discardBeforeMs);
            break;
        case VideoPacket::Kind::End: {
            // Runs before the lock is taken, since publish() locks the same mutex and may wait for
            // the presenter.
            path.end(myGeneration);
            std::lock_guard lock(mutex);
            // A seek during the final drain makes this end stale, and it must not mark the new
            // position as finished.
            if (myGeneration == generation) {
                videoAtEnd = true;
                updateRunning();
                ++presenterKick;
                presenterWake.notify_one();
            }
            break;
        }
        case VideoPacket::Kind::Data:
            path.decode(packet, myGeneration);
            break;
        }
    }
}

}
