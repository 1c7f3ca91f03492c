// Shows a folder in the desktop's file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pawvella {

class FolderOpener {
 public:
  virtual ~FolderOpener() = default;
  // Starts the file manager on the folder without waiting for it; the answer is the system's error text.
  virtual std::optional<std::string> open_folder(const std::filesystem::path& folder) = 0;
};

}  // namespace pawvella
