#include "util/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/log.h"

namespace pawvella {
namespace {

std::string env_or_empty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path home_of(const Environment& env) {
  if (!env.home.empty()) return env.home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// XDG base folders must be absolute; a relative value is ignored as the XDG rules say.
std::filesystem::path xdg_or(const std::string& value, const std::filesystem::path& fallback) {
  if (!value.empty() && value.front() == '/') return value;
  return fallback;
}

}  // namespace

Environment Environment::from_process() {
  Environment env;
  env.home = env_or_empty("HOME");
  env.xdg_data_home = env_or_empty("XDG_DATA_HOME");
  env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  env.xdg_cache_home = env_or_empty("XDG_CACHE_HOME");
  env.xdg_runtime_dir = env_or_empty("XDG_RUNTIME_DIR");
  env.display = env_or_empty("DISPLAY");
  env.running_as_root = geteuid() == 0;
  return env;
}

std::filesystem::path app_data_dir(const Environment& env) {
  return xdg_or(env.xdg_data_home, home_of(env) / ".local" / "share") / kAppIdentifier;
}

std::filesystem::path app_cache_dir(const Environment& env) {
  return xdg_or(env.xdg_cache_home, home_of(env) / ".cache") / kAppIdentifier;
}

std::filesystem::path app_runtime_dir(const Environment& env) {
  if (!env.xdg_runtime_dir.empty() && env.xdg_runtime_dir.front() == '/')
    return std::filesystem::path(env.xdg_runtime_dir) / kAppIdentifier;
  return std::filesystem::path("/tmp") / (std::string(kAppIdentifier) + "-" + std::to_string(getuid()));
}

std::optional<std::filesystem::path> usable_home(const Environment& env) {
  const std::filesystem::path home = home_of(env);
  if (home.lexically_normal() == std::filesystem::path("/tmp") || home.lexically_normal() == "/tmp/") return std::nullopt;
  return home;
}

std::optional<std::filesystem::path> private_app_data_dir(const Environment& env) {
  if ((!env.xdg_data_home.empty() && env.xdg_data_home.front() == '/') || usable_home(env)) return app_data_dir(env);
  const std::filesystem::path fallback = app_runtime_dir(env);
  if (auto problem = ensure_private_dir(fallback)) {
    log_line("no private folder for our data: " + *problem);
    return std::nullopt;
  }
  return fallback;
}

std::optional<std::string> ensure_private_dir(const std::filesystem::path& dir) {
  std::error_code error;
  if (!dir.parent_path().empty()) std::filesystem::create_directories(dir.parent_path(), error);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create folder " + dir.string() + ": " + std::strerror(errno);
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return "cannot inspect folder " + dir.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "not a folder: " + dir.string();
  if (info.st_uid != geteuid()) return "folder " + dir.string() + " belongs to another user";
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
    return "cannot make folder " + dir.string() + " private: " + std::strerror(errno);
  return std::nullopt;
}

}  // namespace pawvella
