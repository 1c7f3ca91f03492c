// Environment variables and folder listings as a test writes them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/environment_probe.h"

namespace pawvella {

// Both lookups read the public maps without a lock, so fill them before another thread asks.
class FakeEnvironmentProbe final : public EnvironmentProbe {
 public:
  std::map<std::string, std::string> variables;
  std::map<std::string, std::vector<std::string>> folders;

  std::optional<std::string> variable(const std::string& name) override {
    auto it = variables.find(name);
    return it == variables.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::optional<std::vector<std::string>> list_folder(const std::string& path) override {
    auto it = folders.find(path);
    // A folder mapped to an empty vector lists as empty; only a path missing from the map answers
    // none. Paths are compared as text, so "/a" and "/a/" differ.
    return it == folders.end() ? std::nullopt : std::optional<std::vector<std::string>>(it->second);
  }
};

}  // namespace pawvella
