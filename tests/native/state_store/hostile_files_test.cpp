// State folders as someone else may have left them: FIFOs, links, planted temporary names, shared folders,
// texts built to cost memory; and the order of write, flush, rename and folder flush for every writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <future>

#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/settings_access.h"
#include "state_store/state_files.h"
#include "state_store/window_pos.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

class HostileStateFiles : public StoreTest {};

TEST_F(HostileStateFiles, NonRegularFilesAreSkippedWithoutBlocking) {
  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const std::vector<Row> rows = {
      {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(app_dir_);
    std::filesystem::create_directories(app_dir_);
    put_copies(state_file::kSettings, std::nullopt, R"({"from":"legacy"})", std::nullopt, std::nullopt);
    const auto main = app(state_file::kSettings);
    row.plant(main);
    auto loaded = std::async(std::launch::async, [this] { return read_settings_json(store()); });
    if (loaded.wait_for(5s) != std::future_status::ready) {
      // Release the blocked reader so the test can end.
      const int writer = ::open(main.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      FAIL() << "reading a " << row.name << " in place of the settings blocked";
    }
    EXPECT_EQ(loaded.get(), R"({"from":"legacy"})");
  }
}

TEST_F(HostileStateFiles, LinksInPlaceOfStateFilesAreNotFollowed) {
  const auto outside = home_.path() / "someone-elses.json";
  write_text(outside, R"({"secret":"not ours"})");
  std::filesystem::create_directories(app_dir_);
  std::filesystem::create_symlink(outside, app(state_file::kSettings));
  EXPECT_EQ(read_settings_json(store()), std::nullopt);
  // Nothing of the target reached either folder (the link itself aside).
  for (const auto& [path, text] : snapshot(home_.path())) {
    if (path == outside.string() || std::filesystem::is_symlink(path)) continue;
    EXPECT_EQ(text.find("not ours"), std::string::npos) << path;
  }
  EXPECT_EQ(read_text(outside), R"({"secret":"not ours"})");
}

TEST_F(HostileStateFiles, PlantedTemporaryNamesAreNeverWrittenThrough) {
  const auto main = app(state_file::kSettings);
  const auto victim = home_.path() / "victim";
  write_text(victim, "untouched");
  std::filesystem::create_directories(app_dir_);
  // Hard links at every name a pid-and-counter scheme would pick next.
  const uint64_t next = next_temp_counter() + 1;
  for (uint64_t counter = next; counter < next + 64; ++counter) {
    std::filesystem::create_hard_link(victim, temp_path_of(main, counter));
  }
  ASSERT_EQ(write_file_atomic(files_, main, R"({"a":1})"), std::nullopt);
  EXPECT_EQ(read_text(victim), "untouched");
  EXPECT_EQ(read_text(main), R"({"a":1})");

  // A random name that is taken anyway is skipped for another one.
  files_.clear_ops();
  files_.fail_exclusive_creates(3);
  ASSERT_EQ(write_file_atomic(files_, main, R"({"a":2})"), std::nullopt);
  EXPECT_EQ(read_text(main), R"({"a":2})");
  EXPECT_EQ(read_text(victim), "untouched");
}

TEST_F(HostileStateFiles, SharedDataFoldersAreMadePrivateOrRefused) {
  std::filesystem::create_directories(app_dir_);
  ASSERT_EQ(::chmod(app_dir_.c_str(), 0777), 0);
  ASSERT_EQ(write_settings_json(store(), R"({"a":1})"), std::nullopt);
  EXPECT_EQ(mode_of(app_dir_), 0700u);
  EXPECT_EQ(read_text(app(state_file::kSettings)), R"({"a":1})");

  // Owned by someone else and writable by all: nothing is saved there, the other folder still is.
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  std::filesystem::remove_all(app_dir_);
  std::filesystem::create_directories(app_dir_);
  ASSERT_EQ(::chown(app_dir_.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(app_dir_.c_str(), 01777), 0);
  EXPECT_EQ(write_file_atomic(files_, app("window_pos.json"), "{}"),
            "failed to create data directory: folder is writable by other users (os error 1)");
  ASSERT_EQ(write_settings_json(store(), R"({"a":2})"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(app(state_file::kSettings)));
  EXPECT_FALSE(std::filesystem::exists(app("window_pos.json")));
  EXPECT_EQ(read_text(legacy(state_file::kSettings)), R"({"a":2})");
  EXPECT_EQ(mode_of(app_dir_), 01777u);
}

// The limits stop the parser where they are broken: what follows is never read, so a text built to be
// huge costs no more than its first broken part. (A parse that ran to the end would report the syntax
// error at the end instead.)
TEST(StateJsonLimits, StopAtTheFirstBrokenRule) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"deep", std::string(200, '[') + "x", "nesting deeper than 128"},
      {"deep objects", "{\"a\":" + std::string(300, '[') + "}", "nesting deeper than 128"},
      {"duplicate", R"({"a":1,"a":2,)" + std::string("!"), "duplicate key \"a\""},
      {"oversized", std::string(8 * 1024 * 1024 + 1, ' '), "larger than 8388608 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto parsed = parse_state_json(row.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), row.error);
  }
}

// Every state writer: the temporary file is created exclusively and flushed, then renamed over the
// state file, then the folder is flushed; in both folders.
TEST_F(HostileStateFiles, EveryWriterFlushesBeforeTheRenameAndTheFolderAfter) {
  struct Row {
    const char* name;
    const char* file;
    std::function<void()> save;
  };
  const std::vector<Row> rows = {
      {"settings", state_file::kSettings, [this] { ASSERT_EQ(write_settings_json(store(), R"({"a":1})"), std::nullopt); }},
      {"settings from a page", state_file::kSettings,
       [this] { ASSERT_EQ(write_settings_json_from_page(store(), R"({"a":2})"), std::nullopt); }},
      {"elevated launch", state_file::kSettings,
       [this] { ASSERT_EQ(store_prefer_admin_launch(store(), true), std::nullopt); }},
      {"shop", state_file::kShop, [this] { ASSERT_EQ(write_shop_state(store(), R"({"stars":3})"), std::nullopt); }},
      {"fishing", state_file::kFishing,
       [this] { ASSERT_EQ(write_fishing_state(store(), R"({"totalCatches":1})"), std::nullopt); }},
      {"restaurant", state_file::kRestaurant,
       [this] { ASSERT_EQ(write_restaurant_state(store(), R"({"totalDishesServed":1})"), std::nullopt); }},
      {"rhythm", state_file::kRhythm,
       [this] { ASSERT_EQ(write_rhythm_state(store(), R"({"totalPlays":1})"), std::nullopt); }},
      {"notes", state_file::kNotes,
       [this] { ASSERT_EQ(write_notes_state(store(), R"({"revision":1,"notes":[]})"), std::nullopt); }},
      {"activity", state_file::kActivity,
       [this] { ASSERT_EQ(write_activity_state(store(), R"({"revision":1,"days":[]})"), std::nullopt); }},
      {"window position", state_file::kWindowPos, [this] { save_window_pos(store(), 10, 20, 1.0); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    files_.clear_ops();
    row.save();
    const std::vector<std::string>& ops = files_.ops();
    for (const auto& dir : {app_dir_, legacy_dir_}) {
      const std::string target = (dir / row.file).string();
      const auto rename = std::find_if(ops.begin(), ops.end(), [&](const std::string& op) {
        return op.rfind("rename ", 0) == 0 && op.size() > target.size() &&
               op.compare(op.size() - target.size() - 1, std::string::npos, " " + target) == 0;
      });
      ASSERT_NE(rename, ops.end()) << target;
      const std::string temp = rename->substr(7, rename->size() - 7 - target.size() - 1);
      EXPECT_NE(std::find(ops.begin(), rename, "write " + temp + " excl flush"), rename) << temp;
      EXPECT_NE(std::find(rename, ops.end(), "sync " + dir.string()), ops.end()) << dir;
    }
  }
}

}  // namespace
}  // namespace pawvella::testing
