#pragma once

#include <velmora/sound/AudioSource.h>
#include <velmora/sound/Resampler.h>
#include <velmora/sound/SoundDecoder.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace velmora::sound {

// Where a stream sound's blocks come from: the SoundStreamBlock of each frame
// of one timeline. Read ahead of the frame the timeline shows, so that the
// sound never waits for the timeline.
class StreamBlocks {
public:
    virtual ~StreamBlocks() = default;
    virtual uint32_t frameCount() const = 0;
    // The frame's block, or nothing if the frame has none.
    virtual std::optional<std::span<const uint8_t>> block(uint32_t frame) const = 0;
};

// The output side of a stream: decoded sound in the output format, and how
// much of it the mixer has taken.
class StreamSoundSource : public AudioSource {
public:
    void append(std::vector<float>&& samples);
    void markEnd();
    uint64_t consumedFrames() const;
    uint64_t queuedFrames() const;
    void stop();

    size_t pull(float* out, size_t frames) override;
    bool finished() const override;

private:
    mutable std::mutex m_mutex;
    std::deque<std::vector<float>> m_chunks;
    size_t m_readInFront { 0 };
    uint64_t m_consumed { 0 };
    uint64_t m_queued { 0 };
    bool m_ended { false };
    bool m_stopped { false };
};

// One timeline's streaming sound (SoundStreamHead + a SoundStreamBlock per
// frame), played as one continuous sound from the frame it started at. Its
// progress says which frame the timeline should show: frames are dropped to
// keep up with the sound rather than the sound held back for the frames.
class StreamSound {
public:
    // `frameRate` is the movie's frames per second; `latencySeek` the MP3
    // encoder latency from the head (skipped at the very first frame).
    static Result<std::unique_ptr<StreamSound>> create(const SoundCoding& coding, int latencySeek,
        std::shared_ptr<const StreamBlocks> blocks, double frameRate, uint32_t startFrame);

    // The sound to add to the mixer.
    std::shared_ptr<StreamSoundSource> source() const { return m_source; }

    uint32_t startFrame() const { return m_startFrame; }
    // The frame the timeline should go to after `frame` for the stream to go
    // on without a break.
    uint32_t nextFrame() const { return m_nextExpected; }
    // Decodes ahead so that about `seconds` of sound wait beyond what the
    // mixer has taken.
    void fill(double seconds = 1.0);
    // The timeline entered `frame`: true if that continues this stream.
    bool continuesWith(uint32_t frame) const { return frame == m_nextExpected || frame + 1 == m_nextExpected; }
    void timelineEntered(uint32_t frame);

    // Seconds of the stream heard so far, `latency` seconds of output buffer
    // taken off what the mixer has consumed.
    double playedSeconds(double latency = 0.0) const;
    // The frame whose sound is heard now.
    uint32_t currentFrame(double latency = 0.0) const;
    bool finished() const { return m_source->finished(); }

private:
    StreamSound(std::unique_ptr<StreamDecoder> decoder, const SoundCoding& coding,
        std::shared_ptr<const StreamBlocks> blocks, double frameRate, uint32_t startFrame, int skip);
    void decodeFrame(uint32_t frame);

    std::unique_ptr<StreamDecoder> m_decoder;
    SoundCoding m_coding;
    std::shared_ptr<const StreamBlocks> m_blocks;
    std::shared_ptr<StreamSoundSource> m_source;
    Resampler m_resampler;
    double m_frameRate;
    uint32_t m_startFrame;
    uint32_t m_nextToDecode;  // frame whose block is decoded next
    uint32_t m_nextExpected;  // frame the timeline enters next if it plays on
    size_t m_skip;            // source-rate frames still to drop (MP3 seek)
    bool m_ended { false };
};

}
