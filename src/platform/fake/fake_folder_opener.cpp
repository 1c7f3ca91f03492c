/*
 * Answers the scripted error while one is set and otherwise records the folder; the error is
 * checked first, so a refused folder does not appear in opened().
 */
#include "platform/fake/fake_folder_opener.h"

namespace pawvella {

std::optional<std::string> FakeFolderOpener::open_folder(const std::filesystem::path& folder) {
  std::lock_guard lock(mutex_);
  if (error_) return error_;
  opened_.push_back(folder);
  return std::nullopt;
}

void FakeFolderOpener::fail_with(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

std::vector<std::filesystem::path> FakeFolderOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace pawvella
