// Whether this process runs with administrator rights, and whether it could start itself so.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pawvella {

// The answer where the system has no elevated relaunch for a desktop program.
inline constexpr const char* kElevationUnsupportedText = "当前平台不支持以管理员身份运行帕维";

class ProcessPrivileges {
 public:
  virtual ~ProcessPrivileges() = default;
  // Computed once per process.
  virtual bool is_elevated() = 0;
  // False where the system offers no elevation prompt for a desktop program.
  virtual bool can_launch_elevated() = 0;
  // Starts a new elevated instance with these arguments; the failure text, or nothing.
  virtual std::optional<std::string> launch_elevated_self(const std::vector<std::string>& extra_arguments) = 0;
};

}  // namespace pawvella
