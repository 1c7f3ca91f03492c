// The state store's shared state: where the state files live, and the seams its writers go through.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "state_store/file_ops.h"
#include "util/clock.h"
#include "util/paths.h"

namespace pawvella {

// The two folders every state file lives in; either may be absent.
struct StoreFolders {
  std::optional<std::filesystem::path> app_data;   // $XDG_DATA_HOME/com.pawvella.desktop
  std::optional<std::filesystem::path> legacy;     // ~/.pawvella
  std::optional<std::filesystem::path> downloads;  // user backup targets, in order of preference
  std::optional<std::filesystem::path> desktop;
};

// The application-data path and the legacy path of one state file.
struct StatePaths {
  std::optional<std::filesystem::path> app_data;
  std::optional<std::filesystem::path> legacy;
};

using WallClock = std::function<std::optional<std::chrono::nanoseconds>()>;  // since the Unix epoch

class StateStore {
 public:
  explicit StateStore(StoreFolders folders, FileOps& files = PosixFileOps::instance(),
                      Clock& monotonic = SystemClock::instance(), WallClock wall = {});

  const StoreFolders& folders() const { return folders_; }
  StatePaths paths(std::string_view file_name) const;
  FileOps& files() const { return files_; }
  Clock& monotonic() const { return monotonic_; }
  // Milliseconds since the Unix epoch; 0 when the clock reads earlier.
  uint64_t unix_now_ms() const;
  std::optional<std::chrono::nanoseconds> unix_now() const;

  // When this process last refreshed the backup copy at `path`.
  std::optional<Clock::time_point> backup_refreshed_at(const std::filesystem::path& path) const;
  void record_backup_refresh(const std::filesystem::path& path, Clock::time_point at) const;

 private:
  StoreFolders folders_;
  FileOps& files_;
  Clock& monotonic_;
  WallClock wall_;
  mutable std::mutex refresh_mutex_;
  mutable std::map<std::filesystem::path, Clock::time_point> backup_refresh_times_;
};

// The application-data path and the legacy path of one state file.
inline StatePaths state_file_paths(const StateStore& store, std::string_view file_name) {
  return store.paths(file_name);
}
inline const std::optional<std::filesystem::path>& legacy_data_dir(const StateStore& store) {
  return store.folders().legacy;
}

// The folders on this system. `profile_dir` is the account's home from the user database, used when
// HOME is empty; `user_dirs` is the text of user-dirs.dirs, when there is one.
StoreFolders resolve_store_folders(const Environment& env, const std::optional<std::filesystem::path>& profile_dir,
                                   std::string_view user_dirs);
// One entry of user-dirs.dirs: XDG_DOWNLOAD_DIR="$HOME/Downloads". An entry equal to the home folder
// switches that folder off, as xdg-user-dirs defines it.
std::optional<std::filesystem::path> user_dir_entry(std::string_view user_dirs, std::string_view key,
                                                    const std::filesystem::path& home);
// The text of user-dirs.dirs in this configuration folder (at most 64 KiB), when there is one.
std::optional<std::string> read_user_dirs_file(const std::filesystem::path& config_dir);
// The same, reading the user database and user-dirs.dirs of this machine.
StoreFolders store_folders_of_system(const Environment& env);

}  // namespace pawvella
