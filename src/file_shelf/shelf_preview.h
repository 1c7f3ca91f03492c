// Previews of shelf items: text snippets, thumbnails as BMP data URLs, folder summaries and listings,
// and the hand-over to the default program.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_shelf/shelf_paths.h"
#include "platform/thumbnailer.h"

namespace pawvella {

class ProcessLauncher;

inline constexpr size_t kPreviewReadBytes = 4097;
inline constexpr size_t kPreviewTextBytes = 4096;
inline constexpr size_t kPreviewLineLimit = 14;
inline constexpr size_t kListCountLimit = 1000;
inline constexpr size_t kListCollectLimit = 400;
inline constexpr size_t kListSendLimit = 200;
inline constexpr size_t kBmpPixelLimit = 2'097'152;
inline constexpr auto kThumbnailWait = std::chrono::milliseconds(1200);
inline constexpr int kThumbnailThreadLimit = 4;

namespace preview_text {
inline constexpr const char* kNoDir = "目录不存在或已被移动";
inline constexpr const char* kNotDir = "目标不是文件夹";
inline constexpr const char* kListFailed = "无法读取目录内容：";
inline constexpr const char* kInvalidDir = "无效目录路径";
inline constexpr const char* kOpenFailed = "无法调用系统默认程序打开预览";
}  // namespace preview_text

struct DirListing {
  std::string dir_path;
  std::vector<ShelfPathInfo> entries;
  uint64_t total_count = 0;
  bool truncated = false;
  nlohmann::ordered_json to_json() const;
};

// A 24-bit bottom-up BMP of the picture; none when a side is not positive or the pixels pass 2 MiB.
std::optional<std::string> encode_bmp(const RgbImage& image);
std::optional<std::string> bmp_data_url(const RgbImage& image);

// Asks for a picture on a thread of its own ("pavo-shelf-thumb") and waits at most 1.2 s; at most
// four such threads run at once, and a request beyond them answers none.
class ThumbnailRequests {
 public:
  explicit ThumbnailRequests(std::shared_ptr<Thumbnailer> source, std::chrono::milliseconds wait = kThumbnailWait)
      : source_(std::move(source)), wait_(wait) {}
  // `size` is clamped to 32..256.
  std::optional<std::string> request(const std::filesystem::path& path, int size);
  int running() const { return running_->load(); }

 private:
  std::shared_ptr<Thumbnailer> source_;
  std::chrono::milliseconds wait_;
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

// The text of a regular file's first bytes, or none when it is not a regular file, cannot be read or
// holds a NUL: the snippet, its line count (at most 15) and whether it is cut.
struct TextSnippet {
  std::string text;
  uint64_t line_count = 0;
  bool truncated = false;
};
std::optional<TextSnippet> read_text_snippet(const std::filesystem::path& path);

nlohmann::ordered_json preview_path(std::string_view path, ThumbnailRequests& thumbnails);
std::variant<DirListing, std::string> list_directory_entries(std::string_view path);
// maxPx absent: 96; else clamped to 32..256.
int thumbnail_size_of(std::optional<uint32_t> max_px);

// Hands the file to its default program; executables and desktop entries are refused.
std::optional<std::string> open_with_default_app(std::string_view path, ProcessLauncher& launcher);

}  // namespace pawvella
