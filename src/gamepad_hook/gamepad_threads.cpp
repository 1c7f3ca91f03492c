#include "gamepad_hook/gamepad_threads.h"

#include <system_error>

#include "util/thread.h"

namespace pawvella {

GamepadThreads::GamepadThreads(GamepadHookState& state, EventPublisher& publisher, Clock& clock)
    : state_(state), publisher_(publisher), clock_(clock) {}

GamepadThreads::~GamepadThreads() { stop(); }

void GamepadThreads::start(GamepadParts parts) {
  parts_ = std::move(parts);
  auto spawn = [](std::thread& slot, const char* name, std::function<void()> body) {
    try {
      slot = spawn_named(name, std::move(body));
    } catch (const std::system_error&) {
    }
  };
  if (parts_.library) {
    library_ = std::make_unique<LibraryPath>(state_, publisher_, parts_.library, parts_.joystick_present, clock_);
    spawn(threads_[0], "pawvella-gamepad", [this] { library_->run(stop_); });
  }
  if (parts_.raw_hid) {
    raw_ = std::make_unique<RawHidPath>(state_, publisher_, *parts_.raw_hid, clock_);
    spawn(threads_[1], "pawvella-gamepad-rawhid", [this] { raw_->run(stop_); });
  }
  if (parts_.joysticks) {
    joystick_ = std::make_unique<JoystickPath>(state_, publisher_, *parts_.joysticks, clock_);
    spawn(threads_[2], "pawvella-gamepad-winmm", [this] { joystick_->run(stop_); });
  }
}

void GamepadThreads::stop() {
  if (stop_.exchange(true)) return;
  state_.notify_all();
  if (parts_.raw_hid) parts_.raw_hid->interrupt();
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
}

}  // namespace pawvella
