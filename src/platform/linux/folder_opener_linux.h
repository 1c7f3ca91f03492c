// The file manager through xdg-open, started with the folder as its only argument (no shell).
#pragma once

#include "platform/folder_opener.h"

namespace pawvella {

class LinuxFolderOpener final : public FolderOpener {
 public:
  std::optional<std::string> open_folder(const std::filesystem::path& folder) override;
};

}  // namespace pawvella
