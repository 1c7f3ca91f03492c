#include "app/setup_steps.h"

#include "util/log.h"

namespace pawvella {

std::optional<std::string> run_setup_steps(const std::vector<SetupStep>& steps, const std::function<void()>& end_process) {
  for (const SetupStep& step : steps) {
    if (step.run_or_fail) {
      if (auto error = step.run_or_fail()) return error;
      continue;
    }
    if (!step.run) {
      log_line(std::string("setup step not wired: ") + step.name + ": " + step.missing);
      continue;
    }
    if (step.run() == StepOutcome::kEndProcess) {
      end_process();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace pawvella
