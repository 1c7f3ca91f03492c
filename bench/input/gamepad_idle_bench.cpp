// CPU of the three gamepad threads with input on and no pad anywhere: the first 15 s may poll, after
// that they wait for a device change. Run: build/bench/gamepad_idle_bench
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "gamepad_hook/gamepad_threads.h"
#include "platform/linux/gamepad_library_sdl.h"
#include "platform/linux/raw_hid_linux.h"

namespace {

using namespace pawvella;

class NullPublisher final : public EventPublisher {
 public:
  void emit_to(const std::string&, const std::string&, const nlohmann::ordered_json&) override {}
  void emit_all(const std::string&, const nlohmann::ordered_json&) override {}
  void refresh_tray() override {}
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main() {
  GamepadHookState state;
  NullPublisher publisher;
  GamepadThreads threads(state, publisher, SystemClock::instance());
  threads.start({[] { return make_sdl_gamepad_library(); }, [] { return joystick_device_present(); },
                 make_hidraw_source(), make_linux_joysticks()});
  set_gamepad_enabled(state, true);
  const double start = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double first = cpu_seconds() - start;
  std::this_thread::sleep_for(std::chrono::seconds(11));
  const double settled = cpu_seconds();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double idle = cpu_seconds() - settled;
  std::printf("pads seen                                %u\n", state.status().count);
  std::printf("gamepad CPU, first 5 s after enabling    %.4f s\n", first);
  std::printf("gamepad CPU, 10 s after 16 s without pads %.4f s   (goal: about 0)\n", idle);
  threads.stop();
  return 0;
}
