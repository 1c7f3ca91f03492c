// Music-beat detection from the peak levels of other programs' playback: the detector step, the
// filter that leaves this app's own sounds out, and the records the pages receive.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "input_hook/music_rhythm_state.h"
#include "platform/audio_sessions.h"

namespace pawvella {

inline constexpr const char* kMusicRhythmEvent = "music-rhythm";
inline constexpr const char* kMusicRhythmStatusEvent = "music-rhythm-status";
inline constexpr size_t kMaxAudioSessions = 64;

struct RhythmStep {
  bool active = false;
  float energy = 0;
  float beat = 0;
  float bpm = 108;
  nlohmann::ordered_json to_json() const;  // {active, energy, beat, bpm, mode}
};

class RhythmDetector {
 public:
  // One step with the level `level` (0 to 1) after `dt_ms` milliseconds.
  RhythmStep step(float level, float dt_ms);

 private:
  float presence_ = 0;
  float silence_hold_ = 0;
  float energy_ = 0;
  float baseline_ = 0.04f;
  float refractory_ = 0;
  float since_beat_ = 560;
  float bpm_ = 108;
  bool active_ = false;
};

// This process and its helper processes, and the foreign processes already seen playing.
class OwnProcessFilter {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  explicit OwnProcessFilter(uint32_t own_pid);
  bool needs_refresh(const std::vector<uint32_t>& active_ids, TimePoint now) const;
  void refresh(const std::vector<uint32_t>& own_ids, const std::vector<uint32_t>& active_ids, TimePoint now);
  bool is_own(uint32_t pid) const { return !own_.empty() && pid != 0 && own_.count(pid) != 0; }

 private:
  uint32_t own_pid_;
  std::set<uint32_t> own_;
  std::set<uint32_t> classified_;
  std::optional<TimePoint> last_refresh_;
};

// The loudest foreign stream, limited to 1; with the name rule, web engine streams are left out too.
float audio_session_level(const std::vector<AudioSessionLevel>& sessions, const OwnProcessFilter& filter,
                          bool name_rule);

// {enabled, active, mode, platform}
nlohmann::ordered_json music_rhythm_status(MusicRhythmState& state);
// {active false, energy 0, beat 0, bpm 108, mode "idle"}
nlohmann::ordered_json music_rhythm_off_payload();

}  // namespace pawvella
