// The heuristic that notices a foreign window swallowing raw input while the cursor keeps moving.
#pragma once

#include <cstdint>
#include <optional>

#include "input_hook/virtual_pointer.h"
#include "platform/global_input.h"

namespace pawvella {

enum class RawInputKind { kPointer, kKeyboard };

class ElevatedWindowDetector {
 public:
  // A raw report arrived while `window` was in front (0: none).
  void note_raw_input(RawInputKind kind, NativeWindow window, SteadyTime now);
  // A polled cursor position; true once, when the window in front is taken to hold input back.
  bool feed(NativeWindow window, bool excluded, bool passthrough, ScreenPoint point, SteadyTime now);
  bool fired() const { return fired_; }

 private:
  void reset_streak();

  std::optional<SteadyTime> last_pointer_raw_;
  std::optional<SteadyTime> last_raw_;
  std::optional<SteadyTime> streak_start_;
  NativeWindow watched_ = 0;
  double distance_ = 0;
  uint32_t steps_ = 0;
  std::optional<ScreenPoint> last_point_;
  bool raw_seen_ = false;
  bool fired_ = false;
};

// The window in front, and whether it is left out of detection (none, ours, or a shell window).
struct ClassifiedForeground {
  NativeWindow window = 0;
  bool excluded = true;
};
ClassifiedForeground classify_foreground_window(const ForegroundWindow& front, uint32_t own_pid);

}  // namespace pawvella
