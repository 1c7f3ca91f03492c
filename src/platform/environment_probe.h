// Reads environment variables and folder listings, so that checks of the install can be scripted.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pawvella {

class EnvironmentProbe {
 public:
  virtual ~EnvironmentProbe() = default;
  // The variable's value; none when unset or not valid UTF-8.
  virtual std::optional<std::string> variable(const std::string& name) = 0;
  // The entry names of a folder in listing order (names that are not valid UTF-8 skipped); none when
  // the folder cannot be listed.
  virtual std::optional<std::vector<std::string>> list_folder(const std::string& path) = 0;
};

}  // namespace pawvella
