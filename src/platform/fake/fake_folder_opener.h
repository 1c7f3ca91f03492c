// A folder opener that records the folders it was asked to open and answers a scripted error.
#pragma once

#include <mutex>
#include <vector>

#include "platform/folder_opener.h"

namespace pawvella {

class FakeFolderOpener final : public FolderOpener {
 public:
  std::optional<std::string> open_folder(const std::filesystem::path& folder) override;
  void fail_with(std::optional<std::string> error);
  std::vector<std::filesystem::path> opened() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> error_;
  std::vector<std::filesystem::path> opened_;
};

}  // namespace pawvella
