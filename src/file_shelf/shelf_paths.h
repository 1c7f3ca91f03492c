// What the shelf asks of the paths it keeps: their records, their extension, links it may open and
// the file manager's view of an item.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella {

class FileManagerReveal;
class FolderOpener;

inline constexpr size_t kInspectEntryLimit = 160;
inline constexpr size_t kShelfUrlMaxBytes = 2048;

namespace shelf_text {
inline constexpr const char* kInvalidPath = "无效文件路径";
inline constexpr const char* kGone = "文件已不存在或已被移动";
inline constexpr const char* kRevealFailed = "无法在资源管理器中定位文件：";
inline constexpr const char* kUrlLength = "链接无效或过长";
inline constexpr const char* kUrlSpace = "链接包含非法空白或控制字符";
inline constexpr const char* kUrlScheme = "仅支持打开 http:// 或 https:// 网页链接";
inline constexpr const char* kUrlHost = "链接缺少有效域名";
}  // namespace shelf_text

struct ShelfPathInfo {
  std::string path;
  std::string name;
  std::string ext;
  bool is_dir = false;
  uint64_t size_bytes = 0;
  uint64_t modified_ms = 0;
  bool exists = false;

  // path, name, ext, isDir, sizeBytes, modifiedMs, exists.
  nlohmann::ordered_json to_json() const;
  // The first five keys, path to sizeBytes.
  nlohmann::ordered_json to_brief_json() const;
};

// "dir" for a folder; else the text after the last "." of the file name (none when that "." is the
// name's first character), valid UTF-8 only, cut to 10 characters, ASCII lower-cased; else "".
std::string shelf_path_ext(const std::filesystem::path& path, bool is_dir);
// The last component as text (bad bytes replaced), or the whole text when it has none.
std::string shelf_path_name(std::string_view path_text);
// Unix milliseconds of a last-write time; 0 before 1970, saturating.
uint64_t unix_ms_of(int64_t seconds, int64_t nanoseconds);

// Records of the first 160 entries, each path exactly as given (never trimmed: a Linux name may end in
// spaces), blank and repeated paths left out, in input order;
// folder sizes share one 200 ms deadline and one entry counter.
std::vector<ShelfPathInfo> inspect_paths(const std::vector<std::string>& paths);

struct UrlCheck {
  bool ok = false;
  std::string text;  // the accepted link, or the refusal
};
UrlCheck validate_shelf_url(std::string_view url);

// Shows the item selected in the file manager, else opens its parent folder; the failure text, or none.
std::optional<std::string> reveal_in_file_manager(std::string_view path, FileManagerReveal& manager,
                                                  FolderOpener& folders);

}  // namespace pawvella
