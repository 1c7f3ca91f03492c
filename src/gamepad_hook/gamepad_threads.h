// Starts the three gamepad threads: "pawvella-gamepad", "pawvella-gamepad-rawhid", "pawvella-gamepad-winmm".
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "gamepad_hook/joystick_path.h"
#include "gamepad_hook/library_path.h"
#include "gamepad_hook/raw_hid_path.h"

namespace pawvella {

struct GamepadParts {
  GamepadLibraryFactory library;
  std::function<bool()> joystick_present;
  std::unique_ptr<RawHidSource> raw_hid;
  std::unique_ptr<JoystickApi> joysticks;
};

class GamepadThreads {
 public:
  GamepadThreads(GamepadHookState& state, EventPublisher& publisher, Clock& clock);
  ~GamepadThreads();
  // A thread that cannot start, or a part that is missing, is left out.
  void start(GamepadParts parts);
  void stop();

 private:
  GamepadHookState& state_;
  EventPublisher& publisher_;
  Clock& clock_;
  GamepadParts parts_;
  std::unique_ptr<LibraryPath> library_;
  std::unique_ptr<RawHidPath> raw_;
  std::unique_ptr<JoystickPath> joystick_;
  std::atomic<bool> stop_{false};
  std::thread threads_[3];
};

}  // namespace pawvella
