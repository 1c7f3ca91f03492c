/*
 * Decides whether a path may be recycled. Process state becomes RecycleGuardInputs, these become
 * canonical RecycleGuardKeys, and each path is then resolved on disk, reduced to ResolvedFacts and
 * compared with the keys. Both sides of a comparison must have the form normalize_path_separators
 * yields, or case and slashes would make equal folders look different. The rules run in a fixed
 * order and the first match supplies the message.
 */
#include "file_recycle/recycle_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "state_store/state_store.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using namespace recycle_text;

// clang-format off
constexpr std::array<std::string_view, 19> kExactPaths = {
    "/usr", "/bin", "/etc", "/var", "/sbin", "/users", "/system", "/library", "/private", "/volumes",
    "c:/users", "c:/windows", "/private/var", "/private/etc", "/applications", "c:/programdata",
    "/private/var/db", "c:/program files", "c:/program files (x86)"};
// Table entries are compared with finished keys, so they must be lower case, with forward slashes
// and no trailing slash; "/System" here would match nothing.
constexpr std::array<std::string_view, 11> kPathPrefixes = {
    "/system", "/usr", "/bin", "/sbin", "/etc", "/private/etc", "/private/var/db", "c:/windows",
    "c:/program files", "c:/program files (x86)", "c:/programdata"};
// This system's own folders: the folder and everything in it.
constexpr std::array<std::string_view, 15> kLinuxPrefixes = {
    "/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc", "/root", "/run",
    "/sbin", "/sys", "/usr", "/var"};
constexpr std::array<std::string_view, 11> kHomeWholeFolders = {
    "desktop", "documents", "downloads", "pictures", "movies", "music", "library", "appdata", "videos",
    "onedrive", ".trash"};
// These names are also in kHomeWholeFolders, which is tested first: "library" in the home gives
// kStandardFolder, while "library/x" gives kAppDataFolder.
constexpr std::array<std::string_view, 3> kHomeAppDataFolders = {"library", "appdata", ".trash"};
constexpr std::array<std::string_view, 8> kUserDirKeys = {
    "XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_DOWNLOAD_DIR", "XDG_MUSIC_DIR", "XDG_PICTURES_DIR",
    "XDG_VIDEOS_DIR", "XDG_TEMPLATES_DIR", "XDG_PUBLICSHARE_DIR"};
constexpr std::array<const char*, 4> kPrefixEnvVars = {"SystemRoot", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"};
// clang-format on

// The folder's key after canonicalising it, or of the text itself when that fails.
std::string folder_key(const fs::path& folder) {
  std::error_code error;
  // A folder that does not exist yet, such as a trash never used, still gets a key from its plain
  // text, so its rule stays in force.
  const fs::path real = fs::canonical(folder, error);
  return normalize_path_separators((error ? folder : real).native());
}

void push_key(std::vector<std::string>& keys, std::string key) {
  if (!key.empty()) keys.push_back(std::move(key));
}

bool direct_child_of_root(std::string_view key) {
  // "/data" qualifies, "/data/x" has a second slash, and "/" is too short.
  return key.size() > 1 && key.front() == '/' && key.find('/', 1) == std::string_view::npos;
}

std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  // Unset, badly encoded and blank values all come back as none, so callers handle one kind of
  // absence.
  if (!value || !is_valid_utf8(value)) return std::nullopt;
  const std::string_view trimmed = trim_unicode(value);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The nearest ancestor (or the path itself) whose device differs from its parent's; none on "/".
std::optional<std::string> mount_top_of(const fs::path& resolved) {
  fs::path current = resolved;
  struct stat own{};
  if (::lstat(current.c_str(), &own) != 0) return std::nullopt;
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    struct stat above{};
    if (::stat(parent.c_str(), &above) != 0) return std::nullopt;
    // For "/mnt/usb/.Trash-1000/files/a" the device stays the same up to "/mnt/usb" and changes at
    // "/mnt", so the result is "/mnt/usb". A failed stat on the way also gives none, and the
    // mount's trash rule is then skipped.
    if (above.st_dev != own.st_dev) return normalize_path_separators(current.native());
    current = parent;
    own = above;
  }
  return std::nullopt;
}

}  // namespace

std::string normalize_path_separators(std::string_view path) {
  std::string text = replace_invalid_utf8(path);
  // The prefix must go before the backslashes are turned, since afterwards it would read "//?/".
  // "\\?\C:\Windows\" ends as "c:/windows".
  if (text.size() > 3 && text.starts_with("\\\\?\\")) text.erase(0, 4);
  for (char& c : text)
    if (c == '\\') c = '/';
  // A lone "/" stays as the key of the root, but "//" is stripped to an empty key.
  if (text.size() != 1)
    while (!text.empty() && text.back() == '/') text.pop_back();
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool path_is_within(std::string_view folder, std::string_view path) {
  if (folder.empty() || path.empty()) return false;
  if (path == folder) return true;
  // The slash check keeps siblings apart: "/usr" holds "/usr/lib" but not "/usrlocal".
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::optional<std::string> decide_recycle_path(const ResolvedFacts& facts, const RecycleGuardKeys& keys) {
  const std::string& k = facts.key;
  if (!facts.has_name) return kDiskRoot;
  // "/volumes/" is 9 characters long, so "/volumes/usb" is a volume root, while "/volumes/usb/a"
  // goes on to the later rules.
  if (k.starts_with("/volumes/") && k.size() > 9 && k.find('/', 9) == std::string::npos) return kVolumeRoot;
  // Exact names come before the prefixes so that "/usr" gets kSystemFolder and "/usr/lib" gets
  // kInSystemFolder.
  for (std::string_view exact : kExactPaths)
    if (k == exact) return kSystemFolder;
  // Blocks first-level folders that no table names, such as "/mnt" or "/opt".
  if (direct_child_of_root(k)) return kSystemFolder;
  for (std::string_view prefix : kPathPrefixes)
    if (path_is_within(prefix, k)) return kInSystemFolder;
  for (std::string_view prefix : kLinuxPrefixes)
    if (path_is_within(prefix, k)) return kInSystemFolder;
  for (const std::string& prefix : keys.env_prefixes)
    if (path_is_within(prefix, k)) return kInSystemFolder;
  if (keys.home) {
    const std::string& h = *keys.home;
    // The candidate takes the folder's place here, to catch the home and its ancestors. With home
    // "/srv/home/u", "/srv/home" is blocked and "/srv/home/u/a" goes on.
    if (path_is_within(k, h)) return kHomeFolder;
    for (std::string_view name : kHomeWholeFolders)
      if (k == h + "/" + std::string(name)) return kStandardFolder;
    for (std::string_view name : kHomeAppDataFolders)
      if (path_is_within(h + "/" + std::string(name), k)) return kAppDataFolder;
  }
  for (const std::string& folder : keys.app_data_folders)
    if (path_is_within(folder, k)) return kAppDataFolder;
  if (facts.mount_top) {
    const std::string& top = *facts.mount_top;
    // With top "/mnt/usb" and uid 1000, "/mnt/usb/.trash-1000/files/a" is blocked. The names are
    // lower case because the key is.
    if (path_is_within(top + "/.trash", k) || path_is_within(top + "/.trash-" + std::to_string(facts.uid), k))
      return kAppDataFolder;
  }
  for (const std::string& folder : keys.standard_folders)
    if (k == folder) return kStandardFolder;
  if (facts.mount_root) return kVolumeRoot;
  // Tested in both directions, since recycling a parent would take the program folder along with
  // it.
  for (const std::string& p : keys.program_folders)
    if (k == p || path_is_within(p, k) || path_is_within(k, p)) return kProgramFolder;
  return std::nullopt;
}

RecycleGuardKeys prepare_recycle_guard(const RecycleGuardInputs& inputs) {
  RecycleGuardKeys keys;
  for (const auto& value : inputs.env_prefixes)
    if (value) push_key(keys.env_prefixes, folder_key(*value));
  for (const fs::path& folder : inputs.program_folders) push_key(keys.program_folders, folder_key(folder));
  const fs::path home = inputs.home.value_or(fs::path());
  if (inputs.home) {
    std::string key = folder_key(home);
    if (!key.empty()) keys.home = std::move(key);
  }
  const auto place = [&](const std::optional<fs::path>& set, const char* under_home) -> std::optional<fs::path> {
    // An empty value counts as unset and falls back to the home. With no home either, there is no
    // key and that rule is skipped.
    if (set && !set->empty()) return *set;
    if (!home.empty()) return home / under_home;
    return std::nullopt;
  };
  if (auto config = place(inputs.xdg_config_home, ".config")) push_key(keys.app_data_folders, folder_key(*config));
  // The configuration folder is protected with all its contents, but of the data folder only
  // "Trash" is.
  if (auto data = place(inputs.xdg_data_home, ".local/share")) push_key(keys.app_data_folders, folder_key(*data / "Trash"));
  if (!home.empty()) {
    for (std::string_view name : kUserDirKeys)
      if (auto dir = user_dir_entry(inputs.user_dirs, name, home)) push_key(keys.standard_folders, folder_key(*dir));
  }
  return keys;
}

RecycleGuardOutcome check_recycle_path_allowed(const fs::path& path, const RecycleGuardKeys& keys) {
  if (path.empty()) return RecycleMissing{};
  struct stat own{};
  if (::lstat(path.c_str(), &own) != 0) return RecycleMissing{};
  std::error_code error;
  fs::path resolved;
  if (!S_ISLNK(own.st_mode)) {
    resolved = fs::canonical(path, error);
    if (error) return RecycleBlocked{kNotCanonical};
  } else {
    // A link keeps its own name under its canonical parent. Canonicalising the whole path would
    // judge and return the target instead of the link.
    const fs::path name = path.lexically_normal().filename();
    if (name.empty() || name == "." || name == "..") return RecycleBlocked{kInvalidPath};
    fs::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    const fs::path real_parent = fs::canonical(parent, error);
    if (error) return RecycleBlocked{kLinkParent};
    resolved = real_parent / name;
  }
  ResolvedFacts facts;
  // The key serves comparison only: lower-casing and replaced bytes lose the real name, so the
  // resolved path is kept apart and returned.
  facts.key = normalize_path_separators(resolved.native());
  facts.has_name = resolved.has_relative_path();
  facts.uid = static_cast<unsigned>(::getuid());
  if (facts.has_name && !S_ISLNK(own.st_mode)) {
    struct stat above{};
    facts.mount_root = ::stat(resolved.parent_path().c_str(), &above) == 0 && above.st_dev != own.st_dev;
  }
  // The ancestor walk costs a stat per level, so only paths that can lie in a mount's trash pay it.
  if (facts.key.find("/.trash") != std::string::npos) facts.mount_top = mount_top_of(resolved);
  if (auto message = decide_recycle_path(facts, keys)) return RecycleBlocked{std::move(*message)};
  return RecycleAllowed{std::move(resolved)};
}

std::optional<fs::path> user_home_dir() {
  if (auto profile = env_text("USERPROFILE")) return fs::path(*profile);
  if (auto home = env_text("HOME")) return fs::path(*home);
  return std::nullopt;
}

RecycleGuardInputs recycle_guard_inputs_of_process(std::vector<fs::path> program_folders) {
  RecycleGuardInputs inputs;
  inputs.home = user_home_dir();
  inputs.program_folders = std::move(program_folders);
  if (auto config = env_text("XDG_CONFIG_HOME")) inputs.xdg_config_home = fs::path(*config);
  if (auto data = env_text("XDG_DATA_HOME")) inputs.xdg_data_home = fs::path(*data);
  const std::optional<fs::path> config_dir =
      inputs.xdg_config_home ? inputs.xdg_config_home
                             : (inputs.home ? std::optional<fs::path>(*inputs.home / ".config") : std::nullopt);
  if (config_dir) {
    if (auto text = read_user_dirs_file(*config_dir)) inputs.user_dirs = std::move(*text);
  }
  for (const char* name : kPrefixEnvVars) inputs.env_prefixes.push_back(env_text(name));
  return inputs;
}

}  // namespace pawvella
