// What the recycle commands use of the system, chosen once at start (the real trash in the app, fakes
// in tests), kept as a shared state.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/trash.h"

namespace pawvella {

struct RecycleContext {
  std::shared_ptr<Trash> trash;
  std::shared_ptr<StorageLocator> storage;
  // The program's own folders in order: configuration, data, local data, legacy data, executable's folder.
  std::vector<std::filesystem::path> program_folders;
  // Opens the trash for the user; the failure text, or nothing.
  std::function<std::optional<std::string>()> open_trash;
};

class ProcessLauncher;
class FolderOpener;

// Asks the desktop's opener for "trash:///", else opens the trash's files folder when it exists; the
// failure text, or nothing.
std::optional<std::string> open_trash_view(const std::filesystem::path& trash_files, ProcessLauncher& launcher,
                                           FolderOpener& folders);

}  // namespace pawvella
