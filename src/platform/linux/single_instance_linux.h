// Single instance on Linux: flock on a lock file and an AF_UNIX socket in a private per-user folder.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/single_instance.h"

namespace pawvella {

inline constexpr const char* kInstanceLockFileName = "com.pawvella.desktop.single_instance.v1.lock";
inline constexpr const char* kInstanceSocketName = "PawvellaSingleInstanceWnd_v1.sock";

// `runtime_dir` is the private folder (created 0700 when missing; refused when it is not ours).
std::unique_ptr<SingleInstancePlatform> make_linux_single_instance(std::filesystem::path runtime_dir);

}  // namespace pawvella
