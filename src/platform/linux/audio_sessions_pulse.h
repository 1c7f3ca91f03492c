// The playback streams' levels through the PulseAudio client API (also served by PipeWire).
#pragma once

#include <memory>

#include "platform/audio_sessions.h"

namespace pawvella {

std::unique_ptr<AudioSessions> make_pulse_audio_sessions();

}  // namespace pawvella
