// The Linux facilities behind the system commands, chosen here once.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "util/paths.h"

namespace pawvella {

struct RecycleContext;
struct ShelfContext;
struct SystemContext;
struct UpdaterConfig;

// The real path of the running executable, read once at start: after an update replaces the file,
// /proc/self/exe names the old, deleted one.
std::filesystem::path resolve_executable_path();

std::shared_ptr<SystemContext> make_linux_system_context(const Environment& environment,
                                                         const std::filesystem::path& executable,
                                                         const UpdaterConfig& updater, const std::string& version);

// The real trash, the mount table and the program's own folders for the recycle commands.
std::shared_ptr<RecycleContext> make_linux_recycle_context(const Environment& environment,
                                                           const std::filesystem::path& executable,
                                                           const std::optional<std::filesystem::path>& legacy_dir,
                                                           const SystemContext& system);

// The clipboard, file dialog, file manager and thumbnails of this desktop for the file shelf.
std::shared_ptr<ShelfContext> make_linux_shelf_context(const Environment& environment);

}  // namespace pawvella
