// The reader thread: demuxes, decodes the sound into the mixer's queue and
// hands video packets to the video thread.

#include "PlaybackImpl.h"

#include <velmora/flv/TimestampRepair.h>

#include <velmora/media/AudioDecoder.h>

#include <chrono>
#include <cmath>

namespace velmora::flv {

namespace {

// What has to stay the same for a decoder to be kept. The default format lies outside the four
// bits an FLV tag has for it, so it equals no real tag.
struct AudioStreamKey {
    unsigned format { 99 };
    unsigned rateIndex { 0 };
    bool sixteenBit { false };
    bool stereo { false };
    bool operator==(const AudioStreamKey&) const = default;
};

AudioStreamKey keyOf(const AudioTagHeader& header)
{
    // AAC carries its real format in the stream; its header bits mean nothing.
    if (header.soundFormat == 10)
        return { 10, 0, true, true };
    return { header.soundFormat, header.rateIndex, header.sixteenBit, header.stereo };
}

media::AudioDecoderConfig configOf(const AudioTagHeader& header, media::SoundFormat format)
{
    return media::AudioDecoderConfig::fromHeader(format, header.rateIndex,
        header.sixteenBit ? media::SampleSize::Bits16 : media::SampleSize::Bits8,
        header.stereo ? media::Channels::Stereo : media::Channels::Mono);
}

// Sound decoding state of the reader thread.
class AudioPath {
public:
    explicit AudioPath(FlvPlayback::Impl& playback)
        : m_playback(playback)
    {
    }

    // Used after a seek and while muted. The decoder object, its key and the AAC configuration are
    // kept, so AAC sound can go on without a new sequence header.
    void reset()
    {
        if (m_decoder)
            m_decoder->reset();
    }

    // Runs on the reader thread without the mutex, so decoding does not hold up the others; push
    // takes it for each block. An AAC sequence header only sets up the decoder, other formats set
    // it up from their first tag, and the remaining tags are decoded.
    void handle(const FlvTag& tag, std::uint64_t generation)
    {
        auto format = media::soundFormatFromId(tag.audio.soundFormat);
        if (!format) {
            reportOnce("unsupported sound format " + std::to_string(tag.audio.soundFormat));
            return;
        }
        AudioStreamKey key = keyOf(tag.audio);
        if (*format == media::SoundFormat::Aac && tag.audio.aacSequenceHeader) {
            // The same header may come again, for instance after a seek backwards; a new decoder
            // each time would lose the running state.
            if (m_decoder && key == m_key && tag.payload == m_aacConfig)
                return;
            m_aacConfig = tag.payload;
            auto config = configOf(tag.audio, *format);
            config.extradata = tag.payload;
            create(config, key);
            return;
        }
        if (*format != media::SoundFormat::Aac && (!m_decoder || !(key == m_key)))
            create(configOf(tag.audio, *format), key);
        if (!m_decoder || !(key == m_key) || tag.payload.empty())
            return;
        if (!m_decoder->send(tag.payload, tag.timestampMs).ok())
            return; // a corrupt packet: skip it
        while (m_decoder->receive(m_block))
            push(generation);
    }

private:
    // A failure leaves no decoder: the next non-AAC tag tries again, while AAC has to wait for
    // another sequence header.
    void create(const media::AudioDecoderConfig& config, AudioStreamKey key)
    {
        m_key = key;
        auto decoder = media::AudioDecoder::create(config);
        if (!decoder.ok()) {
            m_decoder.reset();
            reportOnce(decoder.error().message);
            return;
        }
        m_decoder = decoder.release_value();
    }

    // Generation and speed are checked under the same lock as the push, so a seek cannot slip in
    // between and find old sound in the queue it just cleared. The audio source is not null here,
    // because the reader calls handle only when not muted.
    void push(std::uint64_t generation)
    {
        std::size_t frames = m_block.frames();
        if (frames == 0)
            return;
        std::lock_guard lock(m_playback.mutex);
        if (generation != m_playback.generation || m_playback.speed != 1.0)
            return;
        // After a seek the sound starts exactly at the target, like the picture.
        double rate = m_block.sampleRate;
        std::int64_t start = m_block.timestampMs;
        std::size_t skip = 0;
        if (start < m_playback.discardAudioBeforeMs) {
            // With a target of 1000 ms, a 48000 Hz block of 1024 frames starting at 990 is 0.01 s
            // early: 480 frames are skipped and 544 are pushed, starting at 1.0 s.
            double late = static_cast<double>(m_playback.discardAudioBeforeMs - start) / 1000.0;
            skip = static_cast<std::size_t>(std::llround(late * rate));
            if (skip >= frames)
                return;
        }
        const float* first = m_block.samples.data() + skip * static_cast<std::size_t>(m_block.channels);
        double startSeconds = static_cast<double>(start) / 1000.0 + static_cast<double>(skip) / rate;
        m_playback.audio->queue.push(first, frames - skip, m_block.sampleRate, m_block.channels, startSeconds);
    }

    // One flag serves all sound errors, so a damaged file sends a single event and not one per
    // tag.
    void reportOnce(const std::string& message)
    {
        if (m_reported)
            return;
        m_reported = true;
        std::lock_guard lock(m_playback.mutex);
        m_playback.postEvent(FlvEvent::Kind::Error, 0, "sound: " + message);
    }

    FlvPlayback::Impl& m_playback;
    std::unique_ptr<media::AudioDecoder> m_decoder;
    AudioStreamKey m_key;
    std::vector<std::uint8_t> m_aacConfig;
    media::AudioBlock m_block;
    bool m_reported { false };
};

}

// The hard bounds are tested before any wish to read more, so they hold even when the sound runs
// low. After that a single need, for packets, sound or time, is enough.
bool FlvPlayback::Impl::readerMayRead() const
{
    if (state == PlayState::Stopped || readerAtEnd)
        return false;
    if (packets.size() >= kMaxPackets || packetBytes >= kMaxPacketBytes)
        return false;
    if (!sawAudio && !sawVideo)
        return true;
    // Until the first picture after an open or seek, read on (within the hard
    // bounds): the presenter gives the wait up once the video has had its
    // chance, so a stream without pictures cannot hold playback.
    if (showNextFrame && sawVideo)
        return true;
    bool needVideo = sawVideo && packets.size() < kWantedPackets && packetBytes < kWantedPacketBytes;
    // At another speed the sound queue stays empty, and counting that as a need would make the
    // reader run on without pause.
    bool audioWanted = sawAudio && audio && speed == 1.0;
    bool needAudio = audioWanted && audio->queue.bufferedSeconds() < kWantedAudioSeconds;
    auto clockMs = static_cast<std::int64_t>(std::llround(clock.now() * 1000.0));
    // With the clock at 2000 ms, this asks for more until a tag at 2750 or later has been read.
    bool needTime = lastReadMs < clockMs + kReadAheadMs;
    return needVideo || needAudio || needTime;
}

void FlvPlayback::Impl::readerLoop()
{
    AudioPath sound(*this);
    TimestampRepair audioTimes;
    TimestampRepair videoTimes;
    FlvTag tag;
    for (;;) {
        std::optional<std::int64_t> seekTo;
        std::uint64_t myGeneration = 0;
        {
            std::unique_lock lock(mutex);
            for (;;) {
                if (quit)
                    return;
                // A waiting seek is taken even while stopped, when readerMayRead says no.
                if (pendingSeekMs || readerMayRead())
                    break;
                // The sound queue drains without telling anyone: look again soon.
                readerWake.wait_for(lock, std::chrono::milliseconds(15));
            }
            // Target and generation are taken under one lock so they belong together. A later seek
            // changes the generation, and the checks below then drop this round's work.
            seekTo = pendingSeekMs;
            pendingSeekMs.reset();
            myGeneration = generation;
        }

        if (seekTo) {
            // Seek targets count from the start of the timeline, file timestamps need not;
            // originMs is added here and taken off each tag below.
            demuxer->seekToKeyframe(*seekTo + originMs);
            sound.reset();
            audioTimes.reset();
            videoTimes.reset();
            std::lock_guard lock(mutex);
            if (myGeneration == generation) {
                // The seek request emptied the queue, so the flush comes ahead of any packet from
                // the new position.
                VideoPacket flush;
                flush.kind = VideoPacket::Kind::Flush;
                flush.discardBeforeMs = *seekTo;
                packets.push_back(std::move(flush));
                discardAudioBeforeMs = *seekTo;
                videoWake.notify_all();
            }
            continue;
        }

        if (demuxer->next(tag) == ReadStatus::End) {
            std::lock_guard lock(mutex);
            if (myGeneration != generation)
                continue;
            VideoPacket end;
            end.kind = VideoPacket::Kind::End;
            packets.push_back(std::move(end));
            readerAtEnd = true;
            if (audio)
                audio->queue.endOfStream();
            // Being at the end may finish the wait for a first picture.
            updateRunning();
            wakeAll();
            continue;
        }
        if (tag.type == TagType::Script)
            continue;
        tag.timestampMs -= originMs;
        tag.timestampMs = (tag.type == TagType::Audio ? audioTimes : videoTimes).repair(tag.timestampMs);

        bool muted = false;
        {
            std::lock_guard lock(mutex);
            if (myGeneration != generation)
                continue;
            lastReadMs = tag.timestampMs;
            if (tag.type == TagType::Audio) {
                bool first = !sawAudio;
                sawAudio = true;
                muted = !audio || speed != 1.0;
                // The first sound tag can start the clock of a file without pictures.
                if (first)
                    updateRunning();
            } else {
                sawVideo = true;
                VideoPacket packet;
                packet.codecId = tag.video.codecId;
                packet.avcSequenceHeader = tag.video.codecId == 7 && tag.video.avcPacketType == AvcPacketType::SequenceHeader;
                packet.infoFrame = tag.video.frameType == VideoFrameType::InfoOrCommand
                    || (tag.video.codecId == 7 && tag.video.avcPacketType == AvcPacketType::EndOfSequence);
                packet.keyFrame = tag.video.frameType == VideoFrameType::Key;
                // Tags carry the decoding time; one at 1000 ms with a composition time of 80 is
                // shown at 1080.
                packet.timestampMs = tag.timestampMs + tag.video.compositionTimeMs;
                packet.data = std::move(tag.payload);
                packetBytes += packet.data.size();
                packets.push_back(std::move(packet));
                videoWake.notify_all();
                continue;
            }
        }
        if (muted)
            sound.reset();
        else
            sound.handle(tag, myGeneration);
    }
}

}
