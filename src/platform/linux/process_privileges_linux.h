// Elevation on Linux: root means elevated; a desktop program is never started as root from here.
#pragma once

#include "platform/process_privileges.h"

namespace pawvella {

class LinuxProcessPrivileges final : public ProcessPrivileges {
 public:
  bool is_elevated() override;
  bool can_launch_elevated() override { return false; }
  std::optional<std::string> launch_elevated_self(const std::vector<std::string>&) override {
    return std::string(kElevationUnsupportedText);
  }
};

}  // namespace pawvella
