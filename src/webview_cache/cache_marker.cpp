/*
 * Clears a fixed list of browser cache folders when the stored marker text differs from the wanted
 * version. check_webview_cache_version compares the two after trimming, hands each folder to the
 * remover and goes on to write the new marker only if no removal failed. An absent folder is no
 * failure, so a start with nothing to clear still reaches the marker write.
 */
#include "webview_cache/cache_marker.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "util/atomic_file.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;

// The profile's HTTP, code and service-worker caches, relative to their base folders.
constexpr const char* kDataCacheFolders[] = {"webview/Code Cache", "webview/Service Worker/CacheStorage",
                                             "webview/Service Worker/ScriptCache"};
constexpr const char* kCacheFolders[] = {"webview/Cache"};

std::optional<std::string> read_marker(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

std::optional<bool> remove_cache_folder(const fs::path& base, const fs::path& relative) {
  std::error_code error;
  fs::path at = base;
  // Each folder above the last must be a real directory. For "webview/Service Worker/CacheStorage"
  // both webview and webview/Service Worker are tested, since a link at either would lead the
  // removal into another tree.
  for (const fs::path& part : relative.parent_path()) {
    at /= part;
    const fs::file_status status = fs::symlink_status(at, error);
    if (fs::is_symlink(status) || !fs::is_directory(status)) return false;
  }
  at /= relative.filename();
  const fs::file_status status = fs::symlink_status(at, error);
  if (!fs::exists(status)) {
    // A status that cannot be read, for example for lack of permission, is reported as a failure
    // and not as an absent folder.
    if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
    return false;
  }
  fs::remove_all(at, error);  // removes links inside the tree, never what they point to
  if (error && error != std::errc::no_such_file_or_directory) return std::nullopt;
  return true;
}

CacheCheckResult check_webview_cache_version(const std::optional<fs::path>& data_base,
                                             const std::optional<fs::path>& cache_base, std::string_view version,
                                             const CacheFolderRemover& remove) {
  CacheCheckResult result;
  const std::string_view wanted = trim_unicode(version);
  if (wanted.empty() || (!data_base && !cache_base)) return result;
  // The marker lives in the data base folder, or in the cache base when that is the only one
  // given.
  const fs::path marker = (data_base ? *data_base : *cache_base) / kWebviewCacheMarker;
  // A missing or unreadable marker counts as a mismatch and starts the clearing.
  if (auto stored = read_marker(marker); stored && trim_unicode(*stored) == wanted) return result;
  result.ran = true;
  const auto clear = [&](const fs::path& base, const fs::path& relative) {
    const std::optional<bool> removed = remove(base, relative);
    if (!removed)
      result.removal_failed = true;
    else if (*removed)
      ++result.removed;
  };
  if (data_base)
    for (const char* folder : kDataCacheFolders) clear(*data_base, folder);
  if (cache_base)
    for (const char* folder : kCacheFolders) clear(*cache_base, folder);
  if (result.removal_failed) return result;  // the next start tries again
  std::error_code ignored;
  // Errors from both steps are dropped: while the marker does not match, the next call clears
  // again.
  fs::create_directories(marker.parent_path(), ignored);
  (void)write_file_atomically(marker, std::string(wanted));
  return result;
}

}  // namespace pawvella
