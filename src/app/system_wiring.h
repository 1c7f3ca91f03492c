// The Linux facilities behind the system commands, chosen here once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "util/paths.h"

namespace pawvella {

struct SystemContext;
struct UpdaterConfig;

// The real path of the running executable, read once at start: after an update replaces the file,
// /proc/self/exe names the old, deleted one.
std::filesystem::path resolve_executable_path();

std::shared_ptr<SystemContext> make_linux_system_context(const Environment& environment,
                                                         const std::filesystem::path& executable,
                                                         const UpdaterConfig& updater, const std::string& version);

}  // namespace pawvella
