#pragma once

#include <velmora/sound/SwfSoundPlayer.h>
#include <velmora/swf/PlayerHost.h>

#include <map>
#include <memory>
#include <string>

namespace velmora::sound {

// Connects a swf::Player to the sound: the player reports sound starts, stream
// blocks and stops here, and they play through a SwfSoundPlayer.
//
// How a control drives it:
//   Mixer mixer;  AudioOutput output(mixer);
//   SwfSoundPlayer sound(mixer);  SwfSoundHost host(sound);
//   auto player = swf::Player::load(bytes, &host);   // a new movie resets the sound
//   every tick:
//     sound.update();
//     if (auto frame = sound.streamFrame(0, output.latencySeconds()))
//         // The root timeline has a stream: it sets the pace. Advance the
//         // player until currentFrame() reaches *frame (draw only the last
//         // one: frames are dropped, never the sound held back); while the
//         // timeline is ahead of it, wait.
//     else
//         // No stream: advance by the frame rate as usual.
//   Pause: output.setPaused(true) holds every sound and the stream clock.
//   Stop button: player->stop(); sound.stopAll().
class SwfSoundHost : public swf::PlayerHost {
public:
    explicit SwfSoundHost(SwfSoundPlayer& player)
        : m_player(player)
    {
    }

    SwfSoundPlayer& soundPlayer() { return m_player; }

    void movieLoaded(const swf::Movie& movie) override;
    void startSound(const swf::StartSound& start, const swf::Sound* sound) override;
    void soundStreamHead(swf::StreamId id, const swf::SoundStreamHead& head) override;
    void soundStreamBlock(swf::StreamId id, const swf::SoundStreamHead& head, const swf::SoundStreamBlock& block,
        std::uint32_t frame) override;
    void soundStreamStop(swf::StreamId id) override;
    void stopAllSounds() override;

private:
    std::shared_ptr<const StreamBlocks> blocksFor(const swf::SoundStreamHead& head);
    const swf::Sound* soundByClassName(const std::string& name) const;

    SwfSoundPlayer& m_player;
    const swf::Movie* m_movie { nullptr };
    // The timeline of each stream head, found once per head.
    std::map<const swf::SoundStreamHead*, std::shared_ptr<const StreamBlocks>> m_blocks;
    // StartSound2 names a sound by its class (SymbolClass tag).
    std::map<std::string, swf::CharacterId> m_classes;
};

// The SWF model's sound description in the decoder's terms.
SoundCoding soundCoding(const swf::SoundParams& params);
SoundStyle soundStyle(const swf::SoundInfo& info);

}
