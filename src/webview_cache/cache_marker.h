// Clears the web view's caches once after the app's version changes, remembered in a marker file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

inline constexpr const char* kWebviewCacheMarker = ".webview_cache_version";
// The version the caches were last cleared for.
inline constexpr std::string_view kWebviewCacheVersion = "2.0.0";

struct CacheCheckResult {
  bool ran = false;           // the marker did not match, so clearing was tried
  int removed = 0;            // folders actually removed
  bool removal_failed = false;
};

// Removes base/relative: true when removed, false when absent, nullopt when the removal failed.
using CacheFolderRemover = std::function<std::optional<bool>(const std::filesystem::path& base,
                                                             const std::filesystem::path& relative)>;

// The real remover: a folder on the way that is a link (it would lead outside the base) stops it, and a
// link at the end is removed itself, never its target.
std::optional<bool> remove_cache_folder(const std::filesystem::path& base, const std::filesystem::path& relative);

// `data_base` holds the web view's storage ("webview") and the marker; `cache_base` its HTTP cache.
// Must run before the web profile exists. Local Storage and every other folder are left alone, and no
// symbolic link below a base is followed.
CacheCheckResult check_webview_cache_version(const std::optional<std::filesystem::path>& data_base,
                                             const std::optional<std::filesystem::path>& cache_base,
                                             std::string_view version,
                                             const CacheFolderRemover& remove = remove_cache_folder);

}  // namespace pawvella
