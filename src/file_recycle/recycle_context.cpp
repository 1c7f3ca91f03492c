/*
 * Shows the user the trash through the desktop's opener, falling back to a folder view, with
 * failure told as returned text.
 */
#include "file_recycle/recycle_context.h"

#include <chrono>

#include "platform/folder_opener.h"
#include "platform/process_launcher.h"

namespace pawvella {

std::optional<std::string> open_trash_view(const std::filesystem::path& trash_files, ProcessLauncher& launcher,
                                           FolderOpener& folders) {
  if (launcher.launch("xdg-open", {"trash:///"}, std::chrono::milliseconds(1500)).handed_over()) return std::nullopt;
  std::error_code error;
  // With an error_code, a missing or unreadable folder gives false here instead of an exception.
  if (!std::filesystem::is_directory(trash_files, error)) return "the trash folder does not exist yet";
  return folders.open_folder(trash_files);
}

}  // namespace pawvella
