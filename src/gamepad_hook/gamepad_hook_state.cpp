#include "gamepad_hook/gamepad_hook_state.h"

#include <limits>
#include <utility>

namespace pawvella {

uint64_t gamepad_stamp(std::chrono::steady_clock::time_point now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  if (ms < 0) return 1;
  if (uint64_t(ms) >= std::numeric_limits<uint64_t>::max()) return std::numeric_limits<uint64_t>::max();
  return uint64_t(ms) + 1;
}

void GamepadHookState::notify_all() {
  std::lock_guard lock(wake_mutex_);
  wake_.notify_all();
}

void GamepadHookState::bump_generation() {
  generation.fetch_add(1);
  notify_all();
}

void GamepadHookState::wait_until_enabled(const std::atomic<bool>* stop) {
  std::unique_lock lock(wake_mutex_);
  wake_.wait(lock, [&] { return enabled.load() || (stop && stop->load()); });
}

void GamepadHookState::wait_for_generation_change(uint64_t seen, const std::atomic<bool>* stop) {
  std::unique_lock lock(wake_mutex_);
  ++generation_waiters_;
  wake_.wait(lock, [&] { return generation.load() != seen || (stop && stop->load()); });
  --generation_waiters_;
}

uint32_t GamepadHookState::generation_waiters() {
  std::lock_guard lock(wake_mutex_);
  return generation_waiters_;
}

GamepadStatus GamepadHookState::status_locked() {
  GamepadStatus status;
  status.enabled = enabled.load();
  const GamepadSourceSummary* chosen = nullptr;
  if (devices_.library.count > 0) {
    chosen = &devices_.library;
    status.count = devices_.library.count + devices_.raw_plain.count;
  } else if (devices_.raw_plain.count > 0) {
    chosen = &devices_.raw_plain;
    status.count = devices_.raw_plain.count + devices_.raw_xinput.count;
  } else if (devices_.raw_xinput.count > 0) {
    chosen = &devices_.raw_xinput;
    status.count = devices_.raw_xinput.count;
  } else if (devices_.joystick.count > 0) {
    chosen = &devices_.joystick;
    status.count = devices_.joystick.count;
  }
  if (chosen) {
    status.name = chosen->name;
    status.layout = chosen->layout.empty() ? "xbox" : chosen->layout;
  }
  return status;
}

GamepadStatus GamepadHookState::status() {
  std::lock_guard lock(devices_mutex_);
  return status_locked();
}

uint32_t GamepadHookState::library_count() {
  std::lock_guard lock(devices_mutex_);
  return devices_.library.count;
}

uint32_t GamepadHookState::raw_count() {
  std::lock_guard lock(devices_mutex_);
  return devices_.raw_plain.count + devices_.raw_xinput.count;
}

GamepadStatus GamepadHookState::set_library_summary(GamepadSourceSummary summary) {
  std::lock_guard lock(devices_mutex_);
  devices_.library = std::move(summary);
  return status_locked();
}

GamepadStatus GamepadHookState::set_raw_summaries(GamepadSourceSummary plain, GamepadSourceSummary xinput) {
  std::lock_guard lock(devices_mutex_);
  devices_.raw_plain = std::move(plain);
  devices_.raw_xinput = std::move(xinput);
  return status_locked();
}

GamepadStatus GamepadHookState::set_joystick_summary(GamepadSourceSummary summary) {
  std::lock_guard lock(devices_mutex_);
  devices_.joystick = std::move(summary);
  return status_locked();
}

GamepadStatus set_gamepad_enabled(GamepadHookState& state, bool enabled) {
  state.enabled.store(enabled);
  if (enabled) state.generation.fetch_add(1);
  state.notify_all();
  return state.status();
}

GamepadStatus get_gamepad_status(GamepadHookState& state) { return state.status(); }

}  // namespace pawvella
