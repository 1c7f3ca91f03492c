// The music-rhythm detector thread and the commands that switch it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "input_hook/music_rhythm.h"
#include "util/clock.h"
#include "util/event_publisher.h"

namespace pawvella {

struct MusicRhythmServices {
  EventPublisher* publisher = nullptr;
  Clock* clock = nullptr;
  uint32_t own_pid = 0;
  // A fresh connection to the sound server for one detector thread.
  std::function<std::unique_ptr<AudioSessions>()> open_sessions;
  // This process's helpers (the web engine's processes); none when they cannot be listed.
  std::function<std::optional<std::vector<uint32_t>>()> own_processes;
};

// The body of "win-music-rhythm": runs while detection is on and `generation` is current.
void run_music_rhythm(MusicRhythmState& state, uint64_t generation, const MusicRhythmServices& services);

// `start_detector` starts the thread for a generation.
nlohmann::ordered_json set_music_rhythm_enabled(MusicRhythmState& state, bool enabled, EventPublisher& publisher,
                                                const std::function<void(uint64_t)>& start_detector);
void notify_local_sfx(MusicRhythmState& state);

}  // namespace pawvella
