// The password-field watcher: tells the pet when a password field gains or loses the focus, and keeps
// key events in the privacy form meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "input_hook/input_hook_state.h"
#include "input_hook/pet_window_link.h"
#include "platform/global_input.h"
#include "platform/password_focus.h"
#include "util/clock.h"
#include "util/event_publisher.h"

namespace pawvella {

inline constexpr const char* kPasswordFieldChangedEvent = "password-field-changed";

class PasswordWatcher {
 public:
  PasswordWatcher(PasswordFocusProbe& probe, PetWindowLink& pet, InputHookState& input,
                  std::function<NativeWindow()> foreground, EventPublisher& publisher, Clock& clock);

  // One pass of the watcher's thread: waits for its pace or a focus change, then checks.
  void run_pass();
  bool active() const { return active_; }

  static constexpr std::chrono::milliseconds kPass{180};

 private:
  void query(std::chrono::steady_clock::time_point now);
  void negative(std::chrono::steady_clock::time_point now);
  void report(bool active);

  PasswordFocusProbe& probe_;
  PetWindowLink& pet_;
  InputHookState& input_;
  std::function<NativeWindow()> foreground_;
  EventPublisher& publisher_;
  Clock& clock_;

  bool active_ = false;
  std::optional<NativeWindow> last_front_;
  uint64_t last_count_ = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline_, last_check_, off_since_;
};

}  // namespace pawvella
