#include "input_hook/music_rhythm_runner.h"

#include "util/time.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStep{45};
constexpr milliseconds kQuietStep{250};
constexpr milliseconds kQuietAfter{3000};
constexpr float kSoundFloor = 0.001f;

void set_mode(MusicRhythmState& state, const char* mode) {
  std::lock_guard lock(state.mutex);
  state.mode = mode;
}

bool current(MusicRhythmState& state, uint64_t generation) {
  return state.enabled.load() && state.generation.load() == generation;
}

// One read of the sessions as a level, with the filter refreshed when unknown processes play.
float read_level(AudioSessions& sessions, OwnProcessFilter& filter, bool& resolved, const MusicRhythmServices& services) {
  auto read = sessions.read();
  if (!read) return 0;
  std::vector<AudioSessionLevel> playing;
  std::vector<uint32_t> active_ids;
  for (const AudioSessionLevel& s : *read) {
    if (playing.size() >= kMaxAudioSessions) break;
    if (!(s.peak > kSoundFloor)) continue;
    playing.push_back(s);
    if (s.pid != 0) active_ids.push_back(s.pid);
  }
  bool refresh_failed = false;
  const auto now = services.clock->now();
  if (filter.needs_refresh(active_ids, now)) {
    if (auto own = services.own_processes ? services.own_processes() : std::nullopt) {
      filter.refresh(*own, active_ids, now);
      resolved = true;
    } else {
      refresh_failed = true;
    }
  }
  return audio_session_level(playing, filter, !resolved || refresh_failed);
}

}  // namespace

void run_music_rhythm(MusicRhythmState& state, uint64_t generation, const MusicRhythmServices& services) {
  EventPublisher& publisher = *services.publisher;
  Clock& clock = *services.clock;
  std::unique_ptr<AudioSessions> sessions = services.open_sessions ? services.open_sessions() : nullptr;
  if (!sessions || !sessions->connect()) {
    set_mode(state, "off");
    publisher.emit_all(kMusicRhythmStatusEvent, music_rhythm_status(state));
    return;
  }
  set_mode(state, "realtime");
  publisher.emit_all(kMusicRhythmStatusEvent, music_rhythm_status(state));

  OwnProcessFilter filter(services.own_pid);
  bool resolved = false;
  if (auto own = services.own_processes ? services.own_processes() : std::nullopt) {
    filter.refresh(*own, {}, clock.now());
    resolved = true;
  }
  RhythmDetector detector;
  auto previous = clock.now();
  auto last_sound = previous;
  bool emitted_active = false;
  milliseconds sleep = kStep;
  while (current(state, generation)) {
    clock.sleep_for(sleep);
    if (!current(state, generation)) break;
    const auto now = clock.now();
    const float dt = std::chrono::duration<float, std::milli>(now - previous).count();
    previous = now;
    const float level = read_level(*sessions, filter, resolved, services);
    const RhythmStep step = detector.step(level, dt);
    state.active.store(step.active);
    if (step.active || emitted_active) publisher.emit_to("pet", kMusicRhythmEvent, step.to_json());
    if (step.active != emitted_active) {
      publisher.emit_all(kMusicRhythmStatusEvent, music_rhythm_status(state));
      emitted_active = step.active;
    }
    if (step.active || level > kSoundFloor) last_sound = now;
    sleep = (!step.active && !(level > kSoundFloor) && now - last_sound >= kQuietAfter) ? kQuietStep : kStep;
  }
  sessions.reset();
  if (!state.enabled.load()) {
    state.active.store(false);
    set_mode(state, "off");
    publisher.emit_to("pet", kMusicRhythmEvent, music_rhythm_off_payload());
    publisher.emit_all(kMusicRhythmStatusEvent, music_rhythm_status(state));
  }
}

nlohmann::ordered_json set_music_rhythm_enabled(MusicRhythmState& state, bool enabled, EventPublisher& publisher,
                                                const std::function<void(uint64_t)>& start_detector) {
  if (enabled) {
    if (!state.enabled.exchange(true)) {
      const uint64_t generation = state.generation.fetch_add(1) + 1;
      if (start_detector) start_detector(generation);
    }
    return music_rhythm_status(state);
  }
  state.enabled.store(false);
  state.generation.fetch_add(1);
  state.active.store(false);
  set_mode(state, "off");
  publisher.emit_to("pet", kMusicRhythmEvent, music_rhythm_off_payload());
  publisher.emit_all(kMusicRhythmStatusEvent, music_rhythm_status(state));
  return music_rhythm_status(state);
}

void notify_local_sfx(MusicRhythmState& state) {
  const auto now = unix_now();
  state.last_local_sfx_ms.store(now ? uint64_t(std::chrono::duration_cast<milliseconds>(*now).count()) : 0);
}

}  // namespace pawvella
