// Music-beat detection: the detector step on synthetic levels, the own-process filter and the thread.
#include "input_hook/music_rhythm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "input_hook/music_rhythm_runner.h"
#include "platform/fake/fake_clock.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

TEST(RhythmDetector, SteadyMusicTurnsActiveAfterAbout600ms) {
  RhythmDetector d;
  int active_at = -1;
  RhythmStep step;
  for (int t = 45; t <= 1000; t += 45) {
    step = d.step(0.3f, 45);
    if (step.active && active_at < 0) active_at = t;
  }
  EXPECT_EQ(active_at, 630);
  EXPECT_NEAR(step.energy, 0.3f * (1 - std::exp(-(1035.0f - 630 + 45) / 70.0f)), 0.01f);
  EXPECT_EQ(step.to_json()["mode"], "realtime");
}

TEST(RhythmDetector, BeatsEvery500msPullTheTempoTowards120) {
  RhythmDetector d;
  std::vector<float> beats, bpms;
  for (int i = 1; i <= 100; ++i) {
    const RhythmStep step = d.step(i % 10 == 0 ? 0.3f : 0.05f, 50);
    if (step.beat > 0) {
      beats.push_back(step.beat);
      bpms.push_back(step.bpm);
    }
  }
  ASSERT_GE(beats.size(), 6u);
  for (float beat : beats) EXPECT_FLOAT_EQ(beat, 1.0f);
  // The first beat comes after the learning window's start; each later one moves 18 % of the way.
  float expected = bpms.front();
  for (size_t i = 1; i < bpms.size(); ++i) {
    expected = 0.82f * expected + 0.18f * 120;
    EXPECT_NEAR(bpms[i], expected, 0.01f) << i;
  }
  EXPECT_GT(bpms.back(), 115.0f);
}

TEST(RhythmDetector, RefractoryPauseAndSilence) {
  RhythmDetector d;
  for (int i = 0; i < 30; ++i) d.step(0.05f, 50);  // active, baseline settled near 0.05
  EXPECT_GT(d.step(0.3f, 50).beat, 0) << "first peak";
  for (int i = 0; i < 3; ++i) d.step(0.05f, 50);
  EXPECT_EQ(d.step(0.3f, 50).beat, 0) << "200 ms later: within the refractory time";

  int off_after = -1;
  for (int t = 50; t <= 2000; t += 50) {
    if (!d.step(0.0f, 50).active) {
      off_after = t;
      break;
    }
  }
  EXPECT_EQ(off_after, 550);
  const RhythmStep quiet = d.step(0, 50);
  EXPECT_EQ(quiet.to_json()["mode"], "idle");
  EXPECT_EQ(quiet.beat, 0);
}

TEST(OwnProcessFilter, LeavesOwnProcessesOutAndRefreshesForNewcomers) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point t0{};
  OwnProcessFilter filter(100);
  EXPECT_TRUE(filter.needs_refresh({555}, t0)) << "nothing known yet";
  EXPECT_FALSE(filter.needs_refresh({}, t0));
  filter.refresh({101, 102}, {555}, t0);
  EXPECT_FALSE(filter.needs_refresh({101, 555}, t0 + std::chrono::seconds(14)));
  EXPECT_TRUE(filter.needs_refresh({555}, t0 + std::chrono::seconds(15))) << "a known foreign one after 15 s";
  EXPECT_TRUE(filter.needs_refresh({777}, t0 + std::chrono::seconds(1)));

  const std::vector<AudioSessionLevel> sessions{{100, 0.9f}, {102, 0.8f}, {555, 0.4f}, {0, 0.2f}, {9, 0.7f, true}};
  EXPECT_FLOAT_EQ(audio_session_level(sessions, filter, false), 0.7f);
  EXPECT_FLOAT_EQ(audio_session_level(sessions, filter, true), 0.4f) << "the name rule drops web engine streams";
  EXPECT_FLOAT_EQ(audio_session_level({{9, 3.0f}}, filter, false), 1.0f);
  EXPECT_FLOAT_EQ(audio_session_level({{9, NAN}}, filter, false), 0.0f);
}

// Levels by virtual time; a read can fail, and detection is switched off after `run_ms`.
class ScriptedSessions final : public AudioSessions {
 public:
  ScriptedSessions(FakeClock& clock, MusicRhythmState& state, int run_ms,
                   std::function<std::vector<AudioSessionLevel>(int)> levels, bool server = true)
      : clock_(clock), state_(state), run_ms_(run_ms), levels_(std::move(levels)), server_(server) {}
  bool connect() override { return server_; }
  std::optional<std::vector<AudioSessionLevel>> read() override {
    const int t = int(std::chrono::duration_cast<milliseconds>(clock_.now().time_since_epoch()).count());
    if (t >= run_ms_) state_.enabled.store(false);
    return levels_(t);
  }

 private:
  FakeClock& clock_;
  MusicRhythmState& state_;
  int run_ms_;
  std::function<std::vector<AudioSessionLevel>(int)> levels_;
  bool server_;
};

struct Runner {
  MusicRhythmState state;
  FakeClock clock;
  testing::RecordingPublisher publisher;

  std::vector<std::string> run(int run_ms, std::function<std::vector<AudioSessionLevel>(int)> levels, bool server = true) {
    state.enabled.store(true);
    state.generation.store(1);
    MusicRhythmServices services{&publisher, &clock, 100, [&] {
      return std::make_unique<ScriptedSessions>(clock, state, run_ms, levels, server);
    }, [] { return std::vector<uint32_t>{101}; }};
    run_music_rhythm(state, 1, services);
    return publisher.take();
  }
};

int count_prefix(const std::vector<std::string>& events, const std::string& prefix) {
  int n = 0;
  for (const auto& e : events) n += e.rfind(prefix, 0) == 0;
  return n;
}

TEST(MusicRhythmThread, ForeignMusicGoesActiveOwnSoundsNever) {
  Runner own;
  const auto quiet = own.run(3000, [](int) { return std::vector<AudioSessionLevel>{{100, 0.5f}, {101, 0.5f}}; });
  EXPECT_EQ(count_prefix(quiet, R"(pet music-rhythm {"active":true)"), 0);
  EXPECT_EQ(quiet.front(), R"(* music-rhythm-status {"enabled":true,"active":false,"mode":"realtime","platform":"linux"})");

  Runner foreign;
  const auto events = foreign.run(3000, [](int t) {
    return std::vector<AudioSessionLevel>{{555, t % 500 < 45 ? 0.3f : 0.05f}};
  });
  EXPECT_GT(count_prefix(events, R"(pet music-rhythm {"active":true)"), 30);
  EXPECT_EQ(count_prefix(events, R"(* music-rhythm-status {"enabled":true,"active":true,"mode":"realtime")"), 1);
  EXPECT_EQ(events.back(), R"(* music-rhythm-status {"enabled":false,"active":false,"mode":"off","platform":"linux"})");
  EXPECT_EQ(events[events.size() - 2], R"(pet music-rhythm {"active":false,"energy":0.0,"beat":0.0,"bpm":108.0,"mode":"idle"})");
}

TEST(MusicRhythmThread, SlowsDownAfterThreeQuietSeconds) {
  Runner r;
  r.run(10000, [](int) { return std::vector<AudioSessionLevel>{}; });
  const auto sleeps = r.clock.sleeps();
  ASSERT_FALSE(sleeps.empty());
  EXPECT_EQ(sleeps.front(), milliseconds(45));
  EXPECT_EQ(sleeps.back(), milliseconds(250));
  EXPECT_LT(sleeps.size(), 100u);
}

TEST(MusicRhythmThread, NoServerLeavesItEnabledButOff) {
  Runner r;
  const auto events = r.run(1000, [](int) { return std::vector<AudioSessionLevel>{}; }, false);
  EXPECT_EQ(events, (std::vector<std::string>{
                        R"(* music-rhythm-status {"enabled":true,"active":false,"mode":"off","platform":"linux"})"}));
}

TEST(MusicRhythmCommands, OnOnceOffWithTheIdleEvent) {
  MusicRhythmState state;
  testing::RecordingPublisher publisher;
  std::vector<uint64_t> started;
  auto start = [&](uint64_t g) { started.push_back(g); };
  EXPECT_EQ(set_music_rhythm_enabled(state, true, publisher, start)["enabled"], true);
  set_music_rhythm_enabled(state, true, publisher, start);
  EXPECT_EQ(started, (std::vector<uint64_t>{1}));
  EXPECT_EQ(set_music_rhythm_enabled(state, false, publisher, start).dump(),
            R"({"enabled":false,"active":false,"mode":"off","platform":"linux"})");
  EXPECT_EQ(state.generation.load(), 2u);
  EXPECT_EQ(publisher.take(), (std::vector<std::string>{
                                  R"(pet music-rhythm {"active":false,"energy":0.0,"beat":0.0,"bpm":108.0,"mode":"idle"})",
                                  R"(* music-rhythm-status {"enabled":false,"active":false,"mode":"off","platform":"linux"})"}));
  notify_local_sfx(state);
  EXPECT_GT(state.last_local_sfx_ms.load(), 1600000000000u);
}

}  // namespace
}  // namespace pawvella
