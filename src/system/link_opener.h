// The one way links leave the app: a narrow allow list, then the desktop's opener with the link as a
// single argument, never through a shell.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

class FolderOpener;
class ProcessLauncher;

inline constexpr const char* kLinkRefusedText = "仅支持打开 http/https、Microsoft Store 或 Windows 系统设置链接";
inline constexpr auto kOpenerWait = std::chrono::milliseconds(1500);

enum class LinkKind { kSettings, kWeb, kStore };

// The kind of a trimmed link, or none when the allow list refuses it.
std::optional<LinkKind> classify_system_link(std::string_view link);

struct LinkOpeners {
  ProcessLauncher& launcher;
  FolderOpener& folders;
  std::filesystem::path autostart_dir;  // what the startup-apps settings page shows here
};

// Opens the link; the failure text, or nothing once the opener has taken it.
std::optional<std::string> open_system_link(std::string_view link, const LinkOpeners& openers);

// "file://" followed by the absolute path, percent-encoded outside the unreserved characters and "/".
std::string file_url_from_path(const std::filesystem::path& path);
// Opens a file:// URL with the desktop's default program; the failure text, or nothing.
std::optional<std::string> shell_open(std::string_view file_url, ProcessLauncher& launcher);

}  // namespace pawvella
