// Puts a verified executable in place of the running one: written beside it, made executable,
// renamed over it. The running process keeps its old file until it execs the new one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

inline constexpr const char* kInstallDirNotWritableText = "安装目录不可写，请前往官网下载新版本";

// The failure text, or nothing once `target` holds `executable`; nothing changes on failure.
std::optional<std::string> install_executable(const std::filesystem::path& target, std::string_view executable);

}  // namespace pawvella
