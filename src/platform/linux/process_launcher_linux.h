// Starts programs with posix_spawnp (no shell) and reaps them in the background once the wait ends.
#pragma once

#include "platform/process_launcher.h"

namespace pawvella {

class LinuxProcessLauncher final : public ProcessLauncher {
 public:
  LaunchOutcome launch(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds wait) override;
};

}  // namespace pawvella
