// The PulseAudio backend against a private sound server with a null sink: per-stream peaks from a
// played track, the player's process id, and no server at all.
#include "platform/linux/audio_sessions_pulse.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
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
using Steady = std::chrono::steady_clock;

// What `command` prints; empty when it cannot run.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

size_t sink_inputs() {
  const std::string list = output_of("pactl list short sink-inputs 2>/dev/null");
  return size_t(std::count(list.begin(), list.end(), '\n'));
}

// The null sink renders in short blocks once the long block it began idle has passed: its latency is
// what is left of the block it rendered last.
bool sink_renders_short_blocks() {
  const std::string sinks = output_of("pactl list sinks 2>/dev/null");
  const size_t at = sinks.find("Latency: ");
  return at != std::string::npos && std::strtol(sinks.c_str() + at + 9, nullptr, 10) < 100000;
}

// Polls `reached` every 25 ms (each poll runs pactl) until it holds or `deadline` has passed.
template <class Reached>
bool poll_until(Reached reached, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  const auto end = Steady::now() + deadline;
  while (!reached()) {
    if (Steady::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(25));
  }
  return true;
}

milliseconds since(Steady::time_point start) { return std::chrono::duration_cast<milliseconds>(Steady::now() - start); }

// The real backend, noting when a read first heard a stream at the detector's sound level.
class HeardSessions final : public AudioSessions {
 public:
  explicit HeardSessions(std::atomic<Steady::rep>& first_heard) : first_heard_(first_heard) {}
  bool connect() override { return real_->connect(); }
  std::optional<std::vector<AudioSessionLevel>> read() override {
    auto levels = real_->read();
    for (const AudioSessionLevel& s : levels.value_or(std::vector<AudioSessionLevel>{}))
      if (s.peak >= 0.015f && first_heard_.load() == 0) first_heard_.store(Steady::now().time_since_epoch().count());
    return levels;
  }

 private:
  std::unique_ptr<AudioSessions> real_ = make_pulse_audio_sessions();
  std::atomic<Steady::rep>& first_heard_;
};

struct Detection {
  bool heard = false;
  std::optional<milliseconds> active_after;  // from the first heard sound; none: never active
  double bpm = 0;                            // the last one sent while active
};

class PrivateSoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);
    unsetenv("PULSE_SERVER");
    ASSERT_NO_FATAL_FAILURE(start_server());
    write_track(dir_.path() / "track.wav", 8);
    // A silent low-latency stream keeps the null sink rendering in short blocks, as a desktop's sound
    // card does; an idle null sink renders 2 s blocks, and its first one has to pass. Silence is below
    // every level the detector uses.
    start_keeper();
    ASSERT_TRUE(poll_until([] { return sink_inputs() >= 1 && sink_renders_short_blocks(); }))
        << "the keeper's stream keeps the sink rendering";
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
  void start_keeper() {
    keeper_ = start_child({"paplay", "--raw", "--format=s16le", "--channels=1", "--rate=8000", "--latency-msec=20", "/dev/zero"});
  }
  // Players ask for a latency; paplay's own default (2 s) would hold the null sink's first block that long.
  void play() { player_ = start_child({"paplay", "--latency-msec=30", (dir_.path() / "track.wav").string()}); }
  // Runs the detector while the track plays, until 3 s after the sound was first heard.
  Detection detect(bool player_is_ours) {
    MusicRhythmState state;
    state.enabled.store(true);
    state.generation.store(1);
    testing::RecordingPublisher publisher;
    std::atomic<Steady::rep> first_heard{0};
    MusicRhythmServices services{&publisher, &SystemClock::instance(), uint32_t(getpid()),
                                 [&first_heard] { return std::make_unique<HeardSessions>(first_heard); },
                                 [player_is_ours] {
                                   // The player is this test's child: one of "our" processes, or not.
                                   return player_is_ours ? descendant_processes(uint32_t(getpid()))
                                                         : std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{});
                                 }};
    std::thread detector([&] { run_music_rhythm(state, 1, services); });
    play();
    Detection out;
    for (const auto until = Steady::now() + std::chrono::seconds(20); Steady::now() < until;) {
      if (const Steady::rep heard = first_heard.load()) {
        const auto heard_for = Steady::now() - Steady::time_point(Steady::duration(heard));
        out.heard = true;
        if (!out.active_after && state.active.load()) out.active_after = std::chrono::duration_cast<milliseconds>(heard_for);
        if (heard_for >= milliseconds(3000)) break;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    state.enabled.store(false);
    detector.join();
    for (const auto& e : publisher.sent())
      if (e.rfind("pet music-rhythm {\"active\":true", 0) == 0) out.bpm = nlohmann::json::parse(e.substr(e.find('{')))["bpm"];
    return out;
  }

  testing::TempDir dir_{"pawvella-pulse"};
  pid_t server_ = -1, player_ = -1, keeper_ = -1;
};

TEST_F(PrivateSoundServer, PeaksOfEachPlayingStreamWithItsProcess) {
  auto sessions = make_pulse_audio_sessions();
  ASSERT_TRUE(sessions->connect());
  play();
  // When the player's stream exists on the server (the keeper's is there already).
  std::atomic<Steady::rep> joined{0};
  std::thread watch([&] {
    if (poll_until([] { return sink_inputs() >= 2; })) joined.store(Steady::now().time_since_epoch().count());
  });
  float high = 0, low = 1;
  uint32_t pid = 0;
  std::optional<Steady::time_point> first;
  for (const auto until = Steady::now() + std::chrono::seconds(20); Steady::now() < until && !(first && since(*first) >= milliseconds(2500));) {
    std::this_thread::sleep_for(milliseconds(45));
    for (const AudioSessionLevel& s : sessions->read().value_or(std::vector<AudioSessionLevel>{})) {
      if (s.peak > 0.001f) pid = s.pid;
      if (s.peak > 0.001f) high = std::max(high, s.peak), low = std::min(low, s.peak);
      if (s.peak > 0.001f && !first) first = Steady::now();
    }
  }
  watch.join();
  ASSERT_TRUE(first);
  ASSERT_NE(joined.load(), 0) << "the player's stream reached the server";
  EXPECT_LT(*first - Steady::time_point(Steady::duration(joined.load())), milliseconds(1000))
      << "a new stream is heard at once, not at the next 2 s look at the server";
  EXPECT_EQ(pid, uint32_t(player_)) << "the silent keeper is read too, but its peaks stay 0";
  EXPECT_NEAR(high, 0.3f, 0.03f);
  EXPECT_NEAR(low, 0.05f, 0.02f);
}

TEST_F(PrivateSoundServer, TheDetectorFindsTheBeatOfAnotherProgram) {
  const Detection d = detect(false);
  ASSERT_TRUE(d.heard);
  ASSERT_TRUE(d.active_after);
  EXPECT_LT(*d.active_after, milliseconds(1500)) << "about 600 ms of sound turn it on";
  EXPECT_GT(d.bpm, 110.0) << "moving from 108 towards 120";
  EXPECT_LE(d.bpm, 121.0);
}

TEST_F(PrivateSoundServer, OwnProcessesNeverCount) {
  const Detection d = detect(true);
  ASSERT_TRUE(d.heard) << "the track played";
  EXPECT_FALSE(d.active_after);
}

TEST_F(PrivateSoundServer, ALostServerIsReconnectedAtTheNextCheck) {
  auto sessions = make_pulse_audio_sessions();
  ASSERT_TRUE(sessions->connect());
  EXPECT_TRUE(sessions->read());
  stop_child(keeper_), keeper_ = -1;
  stop_child(server_);
  bool lost = false;
  for (const auto until = Steady::now() + std::chrono::seconds(15); !lost && Steady::now() < until;) {
    lost = !sessions->read();
    std::this_thread::sleep_for(milliseconds(45));
  }
  ASSERT_TRUE(lost) << "a read without the server answers nothing";
  ASSERT_NO_FATAL_FAILURE(start_server());
  const auto restarted = Steady::now();
  // A read that finds the server gone connects again when its check is due and still answers nothing;
  // the next one answers. The check's time is when that read began, however long connecting took.
  std::optional<Steady::time_point> missed, checked;
  for (const auto until = restarted + std::chrono::seconds(15); !checked && Steady::now() < until;) {
    const auto began = Steady::now();
    if (!sessions->read()) missed = began;
    else checked = missed.value_or(began);
    std::this_thread::sleep_for(milliseconds(45));
  }
  ASSERT_TRUE(checked) << "the same sessions object connects again";
  EXPECT_LE(*checked - restarted, milliseconds(3000)) << "at the first 2 s check after the server is back";
  start_keeper();
  play();
  float high = 0;
  for (const auto until = Steady::now() + std::chrono::seconds(15); high < 0.2f && Steady::now() < until;) {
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
