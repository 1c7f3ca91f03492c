// The guard every recycle path passes first: a pure decision over path keys, after one file-system
// step that resolves the path (a link is judged where it stands, never by its target).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pawvella {

namespace recycle_text {
inline constexpr const char* kDiskRoot = "不能回收磁盘根目录或卷根";                        // A
inline constexpr const char* kNotCanonical = "无法规范化目标路径，已安全拦截";              // B
inline constexpr const char* kInvalidPath = "无效路径，已安全拦截";                          // C
inline constexpr const char* kLinkParent = "无法解析软链接所在目录，已安全拦截";            // D
inline constexpr const char* kSystemFolder = "系统关键目录受保护，不能回收";                // E
inline constexpr const char* kInSystemFolder = "系统关键目录内文件受保护，不能回收";        // F
inline constexpr const char* kHomeFolder = "不能回收当前用户主目录或其上级目录";            // G
inline constexpr const char* kProgramFolder = "不能回收帕维程序或配置数据目录";            // H
inline constexpr const char* kVolumeRoot = "不能回收外接磁盘或卷根目录";                    // I
inline constexpr const char* kStandardFolder = "系统常用主目录受保护，不能整目录回收";      // J
inline constexpr const char* kAppDataFolder = "系统应用数据目录受保护，不能回收";          // K
}  // namespace recycle_text

struct RecycleAllowed {
  std::filesystem::path resolved;  // the real byte path: what is measured and moved
};
struct RecycleBlocked {
  std::string message;
};
struct RecycleMissing {};
using RecycleGuardOutcome = std::variant<RecycleAllowed, RecycleBlocked, RecycleMissing>;

// The comparable text of a path: UTF-8 (bad bytes become U+FFFD), a leading "\\?\" dropped, "\" turned
// into "/", trailing "/" removed (unless one character long), ASCII letters lower-cased.
std::string normalize_path_separators(std::string_view path);
// Key `path` equals key `folder` or lies under it ("/" right after it). False when either is empty.
bool path_is_within(std::string_view folder, std::string_view path);

// Everything the decision compares against, as path keys, canonicalised once per request.
struct RecycleGuardKeys {
  std::optional<std::string> home;            // none: the home rules are skipped
  std::vector<std::string> env_prefixes;      // SystemRoot, ProgramFiles, ProgramFiles(x86), ProgramData
  std::vector<std::string> program_folders;   // app_owned_dirs
  std::vector<std::string> app_data_folders;  // K, the folder and all in it (config, data trash)
  std::vector<std::string> standard_folders;  // J, as whole folders (user-dirs.dirs)
};

// What the file-system step learned of the resolved path.
struct ResolvedFacts {
  std::string key;                        // path key of the resolved path
  bool has_name = true;                   // some component is an ordinary name (not only a root)
  bool mount_root = false;                // its device differs from its parent's
  std::optional<std::string> mount_top;   // key of the mount root it lies on, when not "/"
  unsigned uid = 0;                       // for ".Trash-<uid>" on that mount
};

// The decision alone: a message when blocked, none when allowed.
std::optional<std::string> decide_recycle_path(const ResolvedFacts& facts, const RecycleGuardKeys& keys);

// The inputs of one request, prepared once.
struct RecycleGuardInputs {
  std::optional<std::filesystem::path> home;
  std::vector<std::filesystem::path> program_folders;
  std::optional<std::filesystem::path> xdg_config_home;  // empty: ~/.config
  std::optional<std::filesystem::path> xdg_data_home;    // empty: ~/.local/share
  std::string user_dirs;                                 // text of user-dirs.dirs
  std::vector<std::optional<std::string>> env_prefixes;  // the four variables' values, in order
};
RecycleGuardKeys prepare_recycle_guard(const RecycleGuardInputs& inputs);

// The whole check of one path: the file-system step, then the decision. Never throws.
RecycleGuardOutcome check_recycle_path_allowed(const std::filesystem::path& path, const RecycleGuardKeys& keys);

// USERPROFILE, else HOME, trimmed and non-empty.
std::optional<std::filesystem::path> user_home_dir();
// The inputs from this process: home, XDG places and their user-dirs.dirs, the four variables.
RecycleGuardInputs recycle_guard_inputs_of_process(std::vector<std::filesystem::path> program_folders);

}  // namespace pawvella
