// CPU of music-beat detection (the detector thread and its sound-server connection) with one playing
// stream against three, on a private pulseaudio with a null sink, measured in the same run.
// Run: build/bench/music_rhythm_cpu_bench
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "input_hook/music_rhythm_runner.h"
#include "platform/linux/audio_sessions_pulse.h"
#include "support/child_process.h"

namespace {

using namespace pawvella;
using std::chrono::milliseconds;

// Counts the active beat events, so a run whose detector heard nothing is seen as such.
class CountingPublisher final : public EventPublisher {
 public:
  std::atomic<int> active{0};
  void emit_to(const std::string&, const std::string& event, const nlohmann::ordered_json& payload) override {
    if (event == "music-rhythm" && payload.value("active", false)) active.fetch_add(1);
  }
  void emit_all(const std::string&, const nlohmann::ordered_json&) override {}
  void refresh_tray() override {}
};

using testing::start_child;
using testing::stop_child;

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Measure {
  double cpu = 0;
  int active_events = 0;
};

// Process CPU over `seconds` while the detector runs with `streams` noise players.
Measure measure(int streams, int seconds) {
  std::vector<pid_t> players;
  for (int i = 0; i < streams; ++i)
    players.push_back(start_child({"paplay", "--raw", "--format=s16le", "--channels=1", "--rate=44100", "--latency-msec=30",
                             "/dev/urandom"}));
  MusicRhythmState state;
  state.enabled.store(true);
  state.generation.store(1);
  CountingPublisher publisher;
  MusicRhythmServices services{&publisher, &SystemClock::instance(), uint32_t(getpid()),
                               [] { return make_pulse_audio_sessions(); },
                               [] { return std::optional<std::vector<uint32_t>>(std::vector<uint32_t>{}); }};
  std::thread detector([&] { run_music_rhythm(state, 1, services); });
  std::this_thread::sleep_for(milliseconds(1500));
  const double before = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double spent = cpu_seconds() - before;
  state.enabled.store(false);
  detector.join();
  for (pid_t p : players) stop_child(p);
  return {spent, publisher.active.load()};
}

}  // namespace

int main() {
  char folder[] = "/tmp/pawvella-music-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("HOME", folder, 1);
  unsetenv("PULSE_SERVER");
  const pid_t server = start_child({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                              "--load=module-null-sink sink_name=bench", "--load=module-native-protocol-unix"});
  for (int i = 0; i < 100 && !std::filesystem::exists(std::string(folder) + "/pulse/native"); ++i)
    std::this_thread::sleep_for(milliseconds(50));
  const pid_t keeper = start_child({"paplay", "--raw", "--format=s16le", "--channels=1", "--rate=8000", "--latency-msec=20", "/dev/zero"});
  std::this_thread::sleep_for(milliseconds(2500));

  const Measure one = measure(1, 5);
  const Measure three = measure(3, 5);
  std::printf("detector CPU, 5 s with one stream     %.3f s  (%d active beat events)\n", one.cpu, one.active_events);
  std::printf("detector CPU, 5 s with three streams  %.3f s  (%d active beat events)\n", three.cpu, three.active_events);
  std::printf("ratio three / one                     %.2f   (goal <= 3)\n", three.cpu / std::max(one.cpu, 0.001));
  if (one.active_events == 0 || three.active_events == 0) std::printf("the detector heard nothing: the numbers mean little\n");
  stop_child(keeper);
  stop_child(server);
  std::filesystem::remove_all(folder);
  return 0;
}
