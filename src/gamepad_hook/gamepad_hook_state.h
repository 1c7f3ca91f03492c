// Shared state of gamepad input: the switch, privacy, what each path sees, the claim stamps and the
// wake-up of the three gamepad threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "gamepad_hook/gamepad_event.h"

namespace pawvella {

struct GamepadSourceSummary {
  std::string layout;  // empty: "xbox"
  std::optional<std::string> name;
  uint32_t count = 0;
  bool operator==(const GamepadSourceSummary&) const = default;
};

struct GamepadSources {
  GamepadSourceSummary library, raw_plain, raw_xinput, joystick;
};

// Milliseconds of the monotonic clock plus one (0 is never), saturating.
uint64_t gamepad_stamp(std::chrono::steady_clock::time_point now);

struct GamepadHookState {
  std::atomic<bool> enabled{false};
  std::atomic<bool> privacy{false};
  std::atomic<uint64_t> generation{0};
  std::atomic<uint64_t> library_input_stamp{0};
  std::atomic<uint64_t> raw_input_stamp{0};

  // Notifies every waiter after changing `enabled` or `generation`.
  void notify_all();
  void bump_generation();
  // Blocks until input is enabled, or `stop` is set (checked at every wake-up).
  void wait_until_enabled(const std::atomic<bool>* stop = nullptr);
  // Blocks until the generation differs from `seen`.
  void wait_for_generation_change(uint64_t seen, const std::atomic<bool>* stop = nullptr);
  // How many threads are blocked in wait_for_generation_change now.
  uint32_t generation_waiters();

  uint32_t library_count();
  uint32_t raw_count();
  GamepadStatus set_library_summary(GamepadSourceSummary summary);
  GamepadStatus set_raw_summaries(GamepadSourceSummary plain, GamepadSourceSummary xinput);
  GamepadStatus set_joystick_summary(GamepadSourceSummary summary);
  GamepadStatus status();

 private:
  GamepadStatus status_locked();

  std::mutex devices_mutex_;
  GamepadSources devices_;
  std::mutex wake_mutex_;
  std::condition_variable wake_;
  uint32_t generation_waiters_ = 0;  // guarded by wake_mutex_
};

// The commands: `set_gamepad_enabled` raises the generation when it enables, and wakes every path.
GamepadStatus set_gamepad_enabled(GamepadHookState& state, bool enabled);
GamepadStatus get_gamepad_status(GamepadHookState& state);

}  // namespace pawvella
