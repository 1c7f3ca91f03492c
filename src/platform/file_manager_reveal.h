// Shows an item selected in the desktop's file manager.
#pragma once

#include <optional>
#include <string>

namespace pawvella {

class FileManagerReveal {
 public:
  virtual ~FileManagerReveal() = default;
  // Asks the file manager to show the item of this file URL; the failure text, or none.
  virtual std::optional<std::string> show_item(const std::string& file_url) = 0;
};

}  // namespace pawvella
