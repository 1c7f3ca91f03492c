// The start-up sequence as a list of steps, one seam each, run in their fixed order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

enum class StepOutcome { kContinue, kEndProcess };

struct SetupStep {
  const char* name;
  // Empty while the service behind the step has not landed; then `missing` says what the app lacks.
  std::function<StepOutcome()> run;
  const char* missing = "";
  // A step whose error aborts the start (the tray icon, the start-up windows, the window-control loop).
  std::function<std::optional<std::string>()> run_or_fail;
};

// Runs the steps in order. A failing step aborts with its error; a step that ends the process (the
// elevated relaunch) calls `end_process` and runs nothing after it; an empty step logs what is missing.
std::optional<std::string> run_setup_steps(const std::vector<SetupStep>& steps, const std::function<void()>& end_process);

}  // namespace pawvella
