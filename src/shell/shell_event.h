// An event between the back end and the pages.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {

struct ShellEvent {
  std::string name;
  nlohmann::ordered_json payload;  // keys in the order the sender gave them
  std::string target;        // window label, or empty for every window
  std::string source_label;  // the sending window's label, or empty from the back end
  uint64_t id = 0;           // increasing per process
};

}  // namespace pawvella
