// The fall-back thread's pass: housekeeping of held keys and buttons, cursor polling while raw
// motion is quiet, and the elevated-window check.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "input_hook/raw_input_sink.h"

namespace pawvella {

class GazeFallback {
 public:
  // `on_detected` runs when the detector fires (it raises the input-privilege event).
  GazeFallback(RawInputSink& sink, InputQueries& queries, std::function<void()> on_detected);
  // One pass after its sleep; answers the next sleep.
  std::chrono::milliseconds pass();

  static constexpr std::chrono::milliseconds kFirstSleep{80};

 private:
  RawInputSink& sink_;
  InputQueries& queries_;
  std::function<void()> on_detected_;
  SteadyTime last_housekeeping_;
  SteadyTime last_privilege_check_;
  SteadyTime last_cursor_change_;
  std::optional<ScreenPoint> last_polled_;
};

}  // namespace pawvella
