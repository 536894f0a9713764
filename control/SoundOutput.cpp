#include "SoundOutput.h"

namespace velmora::control {

SoundOutput::SoundOutput()
    : m_output(std::make_unique<sound::AudioOutput>(m_mixer))
{
}

SoundOutput::~SoundOutput()
{
    // The output thread pulls the mixer: stop it before the mixer goes.
    m_output.reset();
}

}
