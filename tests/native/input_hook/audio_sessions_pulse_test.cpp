// The PulseAudio backend against a private sound server with a null sink: per-stream peaks from a
// played track, the player's process id, and no server at all.
#include "platform/linux/audio_sessions_pulse.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "input_hook/music_rhythm_runner.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/recording_publisher.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// 16-bit mono WAV: a 0.05 bed with 40 ms clicks of 0.3 every 500 ms.
void write_track(const std::filesystem::path& path, int seconds) {
  const int rate = 44100, n = rate * seconds;
  std::vector<int16_t> samples(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    const bool click = std::fmod(t, 0.5) < 0.04;
    samples[size_t(i)] = int16_t(std::lround((click ? 0.3 : 0.05) * 32767 * std::sin(2 * M_PI * 220 * t)));
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4), u32(36 + n * 2), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2),
      u16(16), out.write("data", 4), u32(n * 2);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
}

using testing::start_child;
using testing::stop_child;

class PrivateSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(start_server());
    write_track(dir_.path() / "track.wav", 4);
    // A silent low-latency stream keeps the null sink rendering in short blocks, as a desktop's sound
    // card does; an idle null sink renders 2 s blocks, and its first one has to pass. Silence is below
    // every level the detector uses.
    keeper_ = start_child({"paplay", "--raw", "--format=s16le", "--channels=1", "--rate=8000", "--latency-msec=20", "/dev/zero"});
    std::this_thread::sleep_for(milliseconds(2500));
  }
  void TearDown() override {
    stop_child(player_);
    stop_child(keeper_);
    stop_child(server_);
  }
  void start_server() {
    server_ = start_child({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--log-target=stderr", "--log-level=0",
                     "--load=module-null-sink sink_name=pawvella_test", "--load=module-native-protocol-unix"});
    ASSERT_GT(server_, 0);
    for (int i = 0; i < 100 && !std::filesystem::exists(dir_.path() / "pulse" / "native"); ++i)
      std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(dir_.path() / "pulse" / "native"));
  }
  // Players ask for a latency; paplay's own default (2 s) would hold the null sink's first block that long.
  void play() { player_ = start_child({"paplay", "--latency-msec=30", (dir_.path() / "track.wav").string()}); }
  // Runs the detector while the track plays; answers when it went active (none: never) and the last bpm.
  std::pair<std::optional<milliseconds>, double> detect(bool player_is_ours) {
    MusicRhythmState state;
    state.enabled.store(true);
    state.generation.store(1);
    testing::RecordingPublisher publisher;
    MusicRhythmServices services{&publisher, &SystemClock::instance(), uint32_t(getpid()),
                                 [] { return make_pulse_audio_sessions(); }, [player_is_ours] {
                                   // The player is this test's child: one of "our" processes, or not.
                                   return player_is_ours ? descendant_processes(uint32_t(getpid()))
                                                         : std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{});
                                 }};
    std::thread detector([&] { run_music_rhythm(state, 1, services); });
    std::this_thread::sleep_for(milliseconds(300));
    const auto started = std::chrono::steady_clock::now();
    play();
    std::optional<milliseconds> active_after;
    while (std::chrono::steady_clock::now() - started < milliseconds(3000)) {
      if (!active_after && state.active.load())
        active_after = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
      std::this_thread::sleep_for(milliseconds(10));
    }
    state.enabled.store(false);
    detector.join();
    double bpm = 0;
    for (const auto& e : publisher.sent())
      if (e.rfind("pet music-rhythm {\"active\":true", 0) == 0) bpm = nlohmann::json::parse(e.substr(e.find('{')))["bpm"];
    return {active_after, bpm};
  }

  testing::TempDir dir_{"pawvella-pulse"};
  pid_t server_ = -1, player_ = -1, keeper_ = -1;
};

TEST_F(PrivateSoundServer, PeaksOfEachPlayingStreamWithItsProcess) {
  auto sessions = make_pulse_audio_sessions();
  ASSERT_TRUE(sessions->connect());
  play();
  float high = 0, low = 1;
  uint32_t pid = 0;
  const auto played = std::chrono::steady_clock::now();
  std::optional<milliseconds> first;
  const auto until = std::chrono::steady_clock::now() + milliseconds(2500);
  while (std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(milliseconds(45));
    for (const AudioSessionLevel& s : sessions->read().value_or(std::vector<AudioSessionLevel>{})) {
      if (s.peak > 0.001f) pid = s.pid;
      if (s.peak > 0.001f) high = std::max(high, s.peak), low = std::min(low, s.peak);
      if (s.peak > 0.001f && !first) first = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - played);
    }
  }
  ASSERT_TRUE(first);
  EXPECT_LT(*first, milliseconds(500)) << "a new stream is heard at once";
  EXPECT_EQ(pid, uint32_t(player_)) << "the silent keeper is read too, but its peaks stay 0";
  EXPECT_NEAR(high, 0.3f, 0.03f);
  EXPECT_NEAR(low, 0.05f, 0.02f);
}

TEST_F(PrivateSoundServer, TheDetectorFindsTheBeatOfAnotherProgram) {
  const auto [active_after, bpm] = detect(false);
  ASSERT_TRUE(active_after);
  EXPECT_LT(*active_after, milliseconds(1000));
  EXPECT_GT(bpm, 110.0) << "moving from 108 towards 120";
  EXPECT_LE(bpm, 121.0);
}

TEST_F(PrivateSoundServer, OwnProcessesNeverCount) {
  EXPECT_FALSE(detect(true).first);
}

TEST_F(PrivateSoundServer, ALostServerIsReconnectedAtTheNextCheck) {
  auto sessions = make_pulse_audio_sessions();
  ASSERT_TRUE(sessions->connect());
  EXPECT_TRUE(sessions->read());
  stop_child(keeper_), keeper_ = -1;
  stop_child(server_);
  const auto lost_until = std::chrono::steady_clock::now() + milliseconds(1000);
  bool lost = false;
  while (!lost && std::chrono::steady_clock::now() < lost_until) {
    lost = !sessions->read();
    std::this_thread::sleep_for(milliseconds(45));
  }
  ASSERT_TRUE(lost) << "a read without the server answers nothing";
  ASSERT_NO_FATAL_FAILURE(start_server());
  const auto restarted = std::chrono::steady_clock::now();
  std::optional<milliseconds> back;
  while (!back && std::chrono::steady_clock::now() - restarted < milliseconds(4000)) {
    if (sessions->read()) back = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - restarted);
    std::this_thread::sleep_for(milliseconds(45));
  }
  ASSERT_TRUE(back) << "the same sessions object connects again";
  EXPECT_LE(*back, milliseconds(2500)) << "within one 2 s check";
  keeper_ = start_child({"paplay", "--raw", "--format=s16le", "--channels=1", "--rate=8000", "--latency-msec=20", "/dev/zero"});
  play();
  float high = 0;
  const auto until = std::chrono::steady_clock::now() + milliseconds(3000);
  while (high < 0.2f && std::chrono::steady_clock::now() < until) {
    for (const AudioSessionLevel& level : sessions->read().value_or(std::vector<AudioSessionLevel>{}))
      high = std::max(high, level.peak);
    std::this_thread::sleep_for(milliseconds(45));
  }
  EXPECT_GT(high, 0.2f) << "streams on the new server are read";
}

TEST(PulseAudioSessions, NoServerIsNoConnection) {
  testing::TempDir empty("pawvella-no-pulse");
  setenv("XDG_RUNTIME_DIR", empty.path().c_str(), 1);
  setenv("PULSE_SERVER", (empty.path() / "missing").c_str(), 1);
  const auto start_at = std::chrono::steady_clock::now();
  EXPECT_FALSE(make_pulse_audio_sessions()->connect());
  EXPECT_LT(std::chrono::steady_clock::now() - start_at, milliseconds(4000));
  unsetenv("PULSE_SERVER");
}

TEST(ProcessTree, FindsChildrenAndGrandchildren) {
  const pid_t child = start_child({"sh", "-c", "sleep 5 & wait"});
  std::optional<std::vector<uint32_t>> tree;
  // The shell starts its sleep on its own time.
  testing::eventually([&] {
    tree = descendant_processes(uint32_t(getpid()));
    return tree && tree->size() >= 2;
  });
  stop_child(child);
  ASSERT_TRUE(tree);
  EXPECT_NE(std::find(tree->begin(), tree->end(), uint32_t(child)), tree->end());
  EXPECT_GE(tree->size(), 2u) << "the shell and its sleep";
}

}  // namespace
}  // namespace pawvella
