// The environment the app reads once at start, and the folders derived from it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pawvella {

inline constexpr const char* kAppIdentifier = "com.pawvella.desktop";

// The variables the app reads, captured once so tests can supply their own.
struct Environment {
  std::string home;
  std::string xdg_data_home;
  std::string xdg_config_home;
  std::string xdg_cache_home;
  std::string xdg_runtime_dir;
  std::string display;
  bool running_as_root = false;

  static Environment from_process();
};

// $XDG_DATA_HOME/com.pawvella.desktop, else ~/.local/share/com.pawvella.desktop.
std::filesystem::path app_data_dir(const Environment& env);
// $XDG_CACHE_HOME/com.pawvella.desktop, else ~/.cache/com.pawvella.desktop.
std::filesystem::path app_cache_dir(const Environment& env);
// The private per-user folder for the instance lock and socket: $XDG_RUNTIME_DIR/com.pawvella.desktop,
// else /tmp/com.pawvella.desktop-<uid>.
std::filesystem::path app_runtime_dir(const Environment& env);

// Creates the folder (and parents) with mode 0700 when missing. When it exists it must be a real folder
// owned by this user and not reachable by others; otherwise the answer is an error text.
std::optional<std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace pawvella
