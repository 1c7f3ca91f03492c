// Pasted images stored as files in the shelf's clip folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "file_shelf/shelf_paths.h"

namespace pawvella {

inline constexpr size_t kClipBase64MaxChars = 16'777'344;
inline constexpr size_t kClipMaxBytes = 12'582'912;
inline constexpr size_t kClipFolderKeep = 50;

namespace clip_text {
inline constexpr const char* kNoDataDir = "无法解析本地数据目录";
inline constexpr const char* kBadExt = "仅支持 PNG/JPG/WebP 图片";
inline constexpr const char* kEmpty = "剪贴板图片内容为空";
inline constexpr const char* kTooLong = "剪贴板图片超过 12 MB 上限";
inline constexpr const char* kUndecodable = "剪贴板图片解码失败";
inline constexpr const char* kBadSize = "剪贴板图片大小无效";
inline constexpr const char* kBadFormat = "剪贴板图片格式不受支持";
inline constexpr const char* kFolderFailed = "创建剪贴板目录失败：";
inline constexpr const char* kWriteFailed = "写入剪贴板图片失败：";
inline constexpr const char* kNoName = "写入剪贴板图片失败：无法分配唯一文件名";
inline constexpr const char* kUnreadable = "无法读取保存后的剪贴板图片";
}  // namespace clip_text

// "png", "jpg" or "webp" from the wanted extension (trimmed, leading dots dropped, any case).
std::optional<std::string> clip_extension(std::string_view ext);
// The image bytes of standard Base64 or of a data URL (the text after the first comma).
std::variant<std::string, std::string> decode_clip_data(std::string_view data);  // index 0: bytes, 1: error
bool has_image_signature(std::string_view bytes);

struct ClipStoreRequest {
  std::optional<std::filesystem::path> app_data;
  std::string_view data_base64;
  std::string_view ext;
  std::set<std::string> referenced;  // path keys of stored shelf items
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

// Checks and stores the image, trims the folder back to 50 clips; the stored file's record or the error.
std::variant<ShelfPathInfo, std::string> store_clipboard_image(const ClipStoreRequest& request);

// After a store: while 51 or more clips remain, deletes the oldest that are at least 60 s old,
// unreferenced and not the new one.
void trim_clip_folder(const std::filesystem::path& folder, const std::filesystem::path& kept,
                      const std::set<std::string>& referenced, std::chrono::system_clock::time_point now);

}  // namespace pawvella
