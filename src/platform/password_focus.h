// Whether the focused control anywhere on the desktop is a password field, read through accessibility.
#pragma once

#include <chrono>
#include <optional>

namespace pawvella {

class PasswordFocusProbe {
 public:
  virtual ~PasswordFocusProbe() = default;
  // Connects without switching desktop accessibility on; false when there is no accessibility bus.
  virtual bool start() = 0;
  // Handles focus notices for up to `timeout`; returns true early when the focus moved.
  virtual bool wait_for_focus_change(std::chrono::milliseconds timeout) = 0;
  // Whether the focused object is a password field (from its role and states only, never its text);
  // none when the answer cannot be read.
  virtual std::optional<bool> focused_is_password() = 0;
};

}  // namespace pawvella
