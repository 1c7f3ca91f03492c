// The system's dialog for choosing existing files.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace pawvella {

// The chosen paths (empty when cancelled), or the failure text.
using FilePickOutcome = std::variant<std::vector<std::string>, std::string>;

class FilePicker {
 public:
  virtual ~FilePicker() = default;
  // Shows a non-modal dialog for several existing files and waits until the user closes it.
  virtual FilePickOutcome pick_files(const std::string& title) = 0;
};

}  // namespace pawvella
