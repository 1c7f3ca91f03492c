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

// $HOME, else the user's home from the password database; none when neither is known or it is the shared /tmp.
std::optional<std::filesystem::path> usable_home(const Environment& env);

// The folder for our own data files (skins, keyboards, the session and its key): app_data_dir, unless
// there is no usable home folder and it would land in the shared /tmp; then the private runtime folder
// (checked by ensure_private_dir). None, with a log line, when neither is usable.
std::optional<std::filesystem::path> private_app_data_dir(const Environment& env);

// Creates the folder (and parents) with mode 0700 when missing. When it exists it must be a real folder
// owned by this user and not reachable by others; otherwise the answer is an error text.
std::optional<std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace pawvella
