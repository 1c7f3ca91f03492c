// The process environment and real folder listings.
#pragma once

#include "platform/environment_probe.h"

namespace pawvella {

class LinuxEnvironmentProbe final : public EnvironmentProbe {
 public:
  std::optional<std::string> variable(const std::string& name) override;
  std::optional<std::vector<std::string>> list_folder(const std::string& path) override;
};

}  // namespace pawvella
