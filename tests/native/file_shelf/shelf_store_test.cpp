/*
 * Checks saving, loading, counting and clip pruning of the file shelf against real folders. A save
 * is judged by its size, shape and revision against the stored record; once accepted it updates
 * the shared item count and removes old clip images that neither the payload nor the backup copy
 * names. Set-up reads the count back from disk and prunes with a far longer grace. Clip ages are
 * forged through file modification times, so no test has to wait.
 */
#include "file_shelf/shelf_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "file_recycle/recycle_guard.h"
#include "state_store/guarded_save.h"
#include "state_store/state_files.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
// Sets only the modification time; UTIME_OMIT leaves the access time alone, and
// AT_SYMLINK_NOFOLLOW changes a link itself rather than its target. The time is cut to whole
// seconds, so a file can be up to one second older than asked: 59 gives an age from 59 to just
// under 60.
void age_file(const fs::path& path, std::chrono::system_clock::time_point now, std::chrono::seconds age) {
  const auto when = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
  struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

std::string record(uint64_t revision, const std::vector<std::string>& paths) {
  nlohmann::json items = nlohmann::json::array();
  for (const auto& p : paths) items.push_back({{"path", p}});
  return nlohmann::json{{"revision", revision}, {"updatedAt", 1}, {"items", items}}.dump();
}

// Seven entries go in and three count: the blank path, the number, the object without a path and
// the bare string are skipped. Keys are lower-cased, use forward slashes and lose a trailing
// slash, so C:\Docs\A.txt becomes c:/docs/a.txt. Text that is not JSON, or has no items object,
// gives zero or an empty set instead of an error.
TEST(ShelfItems, CountAndKeysTakeOnlyNonBlankStringPaths) {
  const std::string text =
      R"({"items":[{"path":"C:\\Docs\\A.txt"},{"path":"  "},{"path":7},{"nopath":1},"x",)"
      R"({"path":"snippet://abc"},{"path":"/Tmp/Clip_1.PNG/"}]})";
  EXPECT_EQ(count_shelf_items(text), 3u);
  EXPECT_EQ(collect_shelf_item_paths(text), (std::set<std::string>{"c:/docs/a.txt", "snippet://abc", "/tmp/clip_1.png"}));
  EXPECT_EQ(count_shelf_items("{not json"), 0u);
  EXPECT_TRUE(collect_shelf_item_paths("[1,2]").empty());
}

class ShelfStoreTest : public ::testing::Test {
 protected:
  ShelfStoreTest() : store_(StoreFolders{dir_.path() / "data", dir_.path() / "legacy", {}, {}}) {
    fs::create_directories(dir_.path() / "data");
    fs::create_directories(dir_.path() / "legacy");
    ::chmod((dir_.path() / "data").c_str(), 0700);
    ::chmod((dir_.path() / "legacy").c_str(), 0700);
  }
  fs::path clips() const { return dir_.path() / "data" / kShelfClipFolder; }
  // The age is set after the write, because writing sets the modification time to the present.
  fs::path clip(const std::string& name, std::chrono::seconds age) {
    fs::create_directories(clips());
    write_file(clips() / name, "png");
    age_file(clips() / name, now_, age);
    return clips() / name;
  }

  // Must stay declared before store_, whose initialiser already uses its path.
  TempDir dir_;
  StateStore store_;
  ShelfItemCount count_;
  // Clip ages count back from this instant. Saving and set-up take no time argument, so tests that
  // go through them use ages well clear of the limits, such as 120 s.
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

TEST_F(ShelfStoreTest, LoadWithoutCopyAnswersNoneAndCountZero) {
  // A missing record is still a known state: the count is published as zero with known set, which
  // differs from a count never read.
  EXPECT_EQ(load_file_shelf_state(store_, count_), std::nullopt);
  EXPECT_TRUE(count_.known.load());
  EXPECT_EQ(count_.count.load(), 0u);
}

TEST_F(ShelfStoreTest, SaveRefusesStaleAndSameRevisionWipesAndWritesNothing) {
  ASSERT_EQ(save_file_shelf_state(store_, count_, record(5, {"/a", "/b"})), std::nullopt);
  EXPECT_EQ(count_.count.load(), 2u);
  const fs::path main = dir_.path() / "data" / state_file::kShelf;
  const std::string stored = read_file(main);

  struct Row {
    const char* name;
    std::string payload;
    std::optional<std::string> error;
  };
  // Each row meets the same stored revision 5, since a refusal must leave file and count
  // untouched. An equal revision is refused here because its list is empty while the stored one is
  // not. The oversized payload is all spaces and so not valid JSON either; expecting the size
  // error fixes that the size is checked before parsing.
  const Row rows[] = {
      {"stale", record(4, {"/a"}), "refusing stale file shelf overwrite (incoming revision 4 < existing 5)"},
      {"same-revision wipe", record(5, {}), "refusing same-revision wipe of non-empty file shelf"},
      {"string revision counts as 0", R"({"revision":"9","items":[]})",
       "refusing stale file shelf overwrite (incoming revision 0 < existing 5)"},
      {"not an object", "[1]", "payload must be a JSON object"},
      {"too large", std::string(kShelfLimit + 1, ' '), "payload exceeds maximum allowed size"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(save_file_shelf_state(store_, count_, row.payload), row.error);
    EXPECT_EQ(read_file(main), stored);
    EXPECT_EQ(count_.count.load(), 2u);
  }
  EXPECT_EQ(save_file_shelf_state(store_, count_, record(6, {})), std::nullopt) << "a higher revision may empty it";
  EXPECT_EQ(count_.count.load(), 0u);
}

TEST_F(ShelfStoreTest, PayloadOfExactlyTheLimitIsAccepted) {
  std::string payload = record(1, {"/a"});
  // Pads with spaces just before the closing brace, where JSON permits whitespace, so the text
  // still parses. A record of n bytes gains kShelfLimit - n spaces and ends at the limit exactly.
  payload.insert(payload.size() - 1, std::string(kShelfLimit - payload.size(), ' '));
  ASSERT_EQ(payload.size(), kShelfLimit);
  EXPECT_EQ(save_file_shelf_state(store_, count_, payload), std::nullopt);
}

// A file goes only if it is a regular file, its name starts with lower-case "clip_", its age has
// reached the grace and no key refers to it. Of these files clip_old.png alone meets all four. A
// modification time in the future counts as young.
TEST(ShelfClipPruning, AgeReferencesAndTypesDecide) {
  TempDir dir;
  const auto now = std::chrono::system_clock::now();
  const auto make = [&](const std::string& name, std::chrono::seconds age) {
    write_file(dir.path() / name, "x");
    age_file(dir.path() / name, now, age);
  };
  make("clip_young.png", std::chrono::seconds(59));
  make("clip_old.png", std::chrono::seconds(60));
  make("clip_kept.png", std::chrono::seconds(600));
  make("Clip_upper.png", std::chrono::seconds(600));
  make("clip_future.png", std::chrono::seconds(-600));
  fs::create_directory(dir.path() / "clip_folder");
  write_file(dir.path() / "target.png", "x");
  fs::create_symlink(dir.path() / "target.png", dir.path() / "clip_link.png");
  // The link itself is made old, so that its type, not its age, is what spares it.
  age_file(dir.path() / "clip_link.png", now, std::chrono::seconds(600));

  // The key is built from an upper-case name, yet must protect clip_kept.png, so both sides of the
  // comparison have to be normalised alike.
  const std::set<std::string> referenced{normalize_path_separators((dir.path() / "CLIP_KEPT.png").string())};
  EXPECT_EQ(prune_shelf_clips(dir.path(), referenced, kClipGrace, now), 1u);
  for (const char* name : {"clip_young.png", "clip_kept.png", "Clip_upper.png", "clip_future.png", "clip_folder",
                           "clip_link.png", "target.png"}) {
    // symlink_status looks at the link itself, so the check does not depend on its target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
  }
  EXPECT_FALSE(fs::exists(dir.path() / "clip_old.png"));
  EXPECT_EQ(prune_shelf_clips(dir.path() / "missing", {}, kClipGrace, now), 0u);
}

TEST_F(ShelfStoreTest, SavePrunesClipsReferencedByNoStoredCopy) {
  // All three clips are past the grace, which leaves references to decide: the payload names
  // clip_a, the backup names clip_b, nothing names clip_c.
  const fs::path in_payload = clip("clip_a.png", std::chrono::seconds(120));
  const fs::path in_backup_only = clip("clip_b.png", std::chrono::seconds(120));
  const fs::path unreferenced = clip("clip_c.png", std::chrono::seconds(120));
  // An older record in the backup copy still names clip_b.
  write_file(dir_.path() / "data" / "shelf_state.json.bak", record(1, {in_backup_only.string()}));
  ASSERT_EQ(save_file_shelf_state(store_, count_, record(2, {in_payload.string()})), std::nullopt);
  EXPECT_TRUE(fs::exists(in_payload));
  EXPECT_TRUE(fs::exists(in_backup_only));
  EXPECT_FALSE(fs::exists(unreferenced));
}

TEST_F(ShelfStoreTest, SetUpPublishesTheCountAndPrunesOnlyWeekOldClips) {
  ASSERT_EQ(save_file_shelf_state(store_, count_, record(3, {"/a", "snippet://x", "/b"})), std::nullopt);
  // The clips are made after the save, which would otherwise remove both, as each is older than
  // the short grace used when saving.
  const fs::path recent = clip("clip_recent.png", std::chrono::hours(2));
  const fs::path stale = clip("clip_stale.png", std::chrono::hours(24 * 8));
  // A separate, untouched counter shows that the 3 comes from the stored record and not from the
  // earlier save.
  ShelfItemCount fresh;
  init_file_shelf(store_, fresh);
  EXPECT_TRUE(fresh.known.load());
  EXPECT_EQ(fresh.count.load(), 3u);
  EXPECT_EQ(count_stored_shelf_items(store_), 3u);
  EXPECT_TRUE(fs::exists(recent)) << "its record may not have reached the disk yet";
  EXPECT_FALSE(fs::exists(stale));
}

// Without a record there are no references to compare with, so even a clip eight days old must
// stay.
TEST_F(ShelfStoreTest, SetUpWithoutRecordPrunesNothing) {
  const fs::path stale = clip("clip_stale.png", std::chrono::hours(24 * 8));
  init_file_shelf(store_, count_);
  EXPECT_TRUE(count_.known.load());
  EXPECT_EQ(count_.count.load(), 0u);
  EXPECT_TRUE(fs::exists(stale));
}

}  // namespace
}  // namespace pawvella
