// The cache marker: folders cleared once per version, Local Storage and links left alone.
#include "webview_cache/cache_marker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;

// Parent folders are created first because an ofstream does not make them. An existing file is
// truncated, so a second write to the marker replaces it.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::string read(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// tmp stays the first member: members are initialised in declaration order, and both paths are
// built from tmp.path(). Neither base folder exists on disk until something is written below it.
struct Folders {
  testing::TempDir tmp;
  fs::path data = tmp.path() / "data";
  fs::path cache = tmp.path() / "cache";
  void fill() {
    write(data / "webview/Code Cache/js/a", "x");
    write(data / "webview/Service Worker/CacheStorage/b", "x");
    write(data / "webview/Service Worker/ScriptCache/c", "x");
    write(data / "webview/Local Storage/leveldb/keep", "stars");
    write(cache / "webview/Cache/Cache_Data/d", "x");
  }
};

TEST(WebviewCacheMarker, FirstStartClearsTheCachesAndWritesTheMarker) {
  Folders f;
  f.fill();
  const CacheCheckResult result = check_webview_cache_version(f.data, f.cache, "2.0.0");
  EXPECT_TRUE(result.ran);
  // Code Cache, CacheStorage and ScriptCache under data plus Cache under cache make 4. Local
  // Storage is neither counted nor touched.
  EXPECT_EQ(result.removed, 4);
  EXPECT_FALSE(result.removal_failed);
  EXPECT_FALSE(fs::exists(f.data / "webview/Code Cache"));
  EXPECT_FALSE(fs::exists(f.cache / "webview/Cache"));
  EXPECT_EQ(read(f.data / "webview/Local Storage/leveldb/keep"), "stars");
  EXPECT_EQ(read(f.data / kWebviewCacheMarker), "2.0.0");
}

TEST(WebviewCacheMarker, MatchingMarkerDoesNothingAndAnOlderOneIsRewritten) {
  Folders f;
  f.fill();
  // The trailing newline must not count as a different version, or the caches would be cleared at
  // each start.
  write(f.data / kWebviewCacheMarker, "2.0.0\n");
  EXPECT_FALSE(check_webview_cache_version(f.data, f.cache, "2.0.0").ran);
  EXPECT_TRUE(fs::exists(f.data / "webview/Code Cache/js/a"));

  // Neither base holds a cache folder here. Missing folders count as 0 removed, not as failures,
  // so the marker still moves from 1.9.3 to 2.0.0.
  Folders empty;
  write(empty.data / kWebviewCacheMarker, "1.9.3");
  const CacheCheckResult result = check_webview_cache_version(empty.data, empty.cache, "2.0.0");
  EXPECT_TRUE(result.ran);
  EXPECT_EQ(result.removed, 0);
  EXPECT_EQ(read(empty.data / kWebviewCacheMarker), "2.0.0");

  Folders only_cache;
  write(only_cache.cache / "webview/Cache/x", "x");
  EXPECT_TRUE(check_webview_cache_version(std::nullopt, only_cache.cache, "2.0.0").ran);
  EXPECT_EQ(read(only_cache.cache / kWebviewCacheMarker), "2.0.0") << "the marker lives in the cache base then";
  EXPECT_FALSE(check_webview_cache_version(std::nullopt, std::nullopt, "2.0.0").ran);
  // The marker in f.data reads 2.0.0, so a blank version is refused for being blank and not
  // because it matches.
  EXPECT_FALSE(check_webview_cache_version(f.data, f.cache, "  ").ran);
}

TEST(WebviewCacheMarker, LinksAreNeverFollowed) {
  Folders f;
  const fs::path outside = f.tmp.path() / "outside";
  write(outside / "ScriptCache/precious", "keep");
  write(outside / "Code Cache target/precious", "keep");
  fs::create_directories(f.data / "webview");
  // Two places for a link: Service Worker is a link in the middle of a path to be cleared, Code
  // Cache is a link at its end.
  fs::create_directory_symlink(outside, f.data / "webview/Service Worker");
  fs::create_directory_symlink(outside / "Code Cache target", f.data / "webview/Code Cache");
  const CacheCheckResult result = check_webview_cache_version(f.data, f.cache, "2.0.0");
  EXPECT_EQ(read(outside / "ScriptCache/precious"), "keep") << "a linked folder on the way is not entered";
  EXPECT_EQ(read(outside / "Code Cache target/precious"), "keep") << "a linked cache folder loses its link only";
  // symlink_status looks at the link itself. A plain exists() would follow it and also report
  // false for a link left dangling by a deleted target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(f.data / "webview/Code Cache")));
  EXPECT_EQ(result.removed, 1);
}

TEST(WebviewCacheMarker, AFailedRemovalKeepsTheOldMarker) {
  Folders f;
  f.fill();
  write(f.data / kWebviewCacheMarker, "1.0.0");
  // A folder held open by a running web view: its removal fails.
  const auto held = [](const fs::path& base, const fs::path& relative) -> std::optional<bool> {
    // nullopt reports a failed removal; the other folders go through the real remover.
    if (relative.filename() == "ScriptCache") return std::nullopt;
    return remove_cache_folder(base, relative);
  };
  const CacheCheckResult result = check_webview_cache_version(f.data, f.cache, "2.0.0", held);
  EXPECT_TRUE(result.removal_failed);
  EXPECT_EQ(result.removed, 3) << "the others are still removed";
  EXPECT_FALSE(fs::exists(f.cache / "webview/Cache"));
  // Since 1.0.0 still differs from 2.0.0, the next start tries the clearing again. Writing the new
  // marker here would leave ScriptCache stale for the whole version.
  EXPECT_EQ(read(f.data / kWebviewCacheMarker), "1.0.0");
}

}  // namespace
}  // namespace pawvella
