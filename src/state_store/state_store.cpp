#include "state_store/state_store.h"

#include <pwd.h>
#include <unistd.h>
#include <sstream>

#include "util/atomic_file.h"
#include "util/time.h"

namespace pawvella {
namespace {

constexpr const char* kLegacyFolderName = ".pawvella";

std::string trim(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::optional<std::filesystem::path> user_dir_entry(std::string_view user_dirs, std::string_view key,
                                                    const std::filesystem::path& home) {
  std::istringstream lines{std::string(user_dirs)};
  std::string line;
  std::optional<std::string> value;
  while (std::getline(lines, line)) {
    const std::string entry = trim(line);
    if (entry.empty() || entry.front() == '#') continue;
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || trim(entry.substr(0, eq)) != key) continue;
    std::string raw = trim(entry.substr(eq + 1));
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') raw = raw.substr(1, raw.size() - 2);
    value = raw;
  }
  if (!value) return std::nullopt;
  std::filesystem::path dir;
  if (value->rfind("$HOME", 0) == 0) {
    if (home.empty()) return std::nullopt;
    std::string rest = value->substr(5);
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    dir = rest.empty() ? home : home / rest;
  } else if (!value->empty() && value->front() == '/') {
    dir = *value;
  } else {
    return std::nullopt;
  }
  if (dir.lexically_normal() == home.lexically_normal()) return std::nullopt;
  return dir;
}

std::optional<std::string> read_user_dirs_file(const std::filesystem::path& config_dir) {
  return read_file(config_dir / "user-dirs.dirs", 64 * 1024, LinkPolicy::kFollow);
}

StateStore::StateStore(StoreFolders folders, FileOps& files, Clock& monotonic, WallClock wall)
    : folders_(std::move(folders)), files_(files), monotonic_(monotonic), wall_(std::move(wall)) {
  if (!wall_) wall_ = [] { return pawvella::unix_now(); };
}

StatePaths StateStore::paths(std::string_view file_name) const {
  StatePaths out;
  if (folders_.app_data) out.app_data = *folders_.app_data / file_name;
  if (folders_.legacy) out.legacy = *folders_.legacy / file_name;
  return out;
}

std::optional<std::chrono::nanoseconds> StateStore::unix_now() const { return wall_(); }

uint64_t StateStore::unix_now_ms() const {
  const std::optional<std::chrono::nanoseconds> now = wall_();
  if (!now || now->count() < 0) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*now).count());
}

std::optional<Clock::time_point> StateStore::backup_refreshed_at(const std::filesystem::path& path) const {
  std::lock_guard lock(refresh_mutex_);
  const auto it = backup_refresh_times_.find(path);
  if (it == backup_refresh_times_.end()) return std::nullopt;
  return it->second;
}

void StateStore::record_backup_refresh(const std::filesystem::path& path, Clock::time_point at) const {
  std::lock_guard lock(refresh_mutex_);
  backup_refresh_times_[path] = at;
}

StoreFolders resolve_store_folders(const Environment& env, const std::optional<std::filesystem::path>& profile_dir,
                                   std::string_view user_dirs) {
  StoreFolders folders;
  std::filesystem::path home = env.home;
  if (home.empty() && profile_dir && !profile_dir->empty()) home = *profile_dir;
  if (!home.empty() || (!env.xdg_data_home.empty() && env.xdg_data_home.front() == '/')) {
    Environment resolved = env;
    resolved.home = home.string();
    folders.app_data = app_data_dir(resolved);
  }
  if (!home.empty()) {
    folders.legacy = home / kLegacyFolderName;
    folders.downloads =
        user_dirs.empty() ? std::optional(home / "Downloads") : user_dir_entry(user_dirs, "XDG_DOWNLOAD_DIR", home);
    folders.desktop =
        user_dirs.empty() ? std::optional(home / "Desktop") : user_dir_entry(user_dirs, "XDG_DESKTOP_DIR", home);
  }
  return folders;
}

StoreFolders store_folders_of_system(const Environment& env) {
  std::optional<std::filesystem::path> profile;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) profile = pw->pw_dir;
  std::filesystem::path config;
  if (!env.xdg_config_home.empty() && env.xdg_config_home.front() == '/') {
    config = env.xdg_config_home;
  } else if (!env.home.empty()) {
    config = std::filesystem::path(env.home) / ".config";
  } else if (profile) {
    config = *profile / ".config";
  }
  std::string user_dirs;
  if (!config.empty()) {
    if (auto text = read_user_dirs_file(config)) user_dirs = *text;
  }
  return resolve_store_folders(env, profile, user_dirs);
}

}  // namespace pawvella
