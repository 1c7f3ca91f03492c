// A launcher that records every start and answers a scripted outcome per program.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace pawvella {

class FakeProcessLauncher final : public ProcessLauncher {
 public:
  struct Call {
    std::string program;
    std::vector<std::string> arguments;
    std::chrono::milliseconds wait;
  };
  LaunchOutcome launch(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds wait) override;
  // Unscripted programs are not found (ENOENT).
  void script(const std::string& program, LaunchOutcome outcome);
  std::vector<Call> calls() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, LaunchOutcome> outcomes_;
  std::vector<Call> calls_;
};

}  // namespace pawvella
