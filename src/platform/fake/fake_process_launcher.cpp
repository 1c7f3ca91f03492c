/*
 * Records each launch before looking up its outcome, so programs that fail to start are in calls()
 * too. Outcomes are keyed by the exact program text, and scripting a program again replaces its
 * outcome. The wait is recorded but not spent.
 */
#include "platform/fake/fake_process_launcher.h"

#include <cerrno>

namespace pawvella {

LaunchOutcome FakeProcessLauncher::launch(const std::string& program, const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds wait) {
  std::lock_guard lock(mutex_);
  calls_.push_back({program, arguments, wait});
  auto it = outcomes_.find(program);
  return it == outcomes_.end() ? LaunchOutcome{LaunchOutcome::Kind::kNotStarted, ENOENT} : it->second;
}

void FakeProcessLauncher::script(const std::string& program, LaunchOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcomes_[program] = outcome;
}

std::vector<FakeProcessLauncher::Call> FakeProcessLauncher::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace pawvella
