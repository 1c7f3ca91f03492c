// Atomic writes, their fall-backs and failure texts, the backup refresh rule and the folder rules.
#include "state_store/state_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <thread>

#include "store_fixture.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;

bool has_temp_files(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".tmp") return true;
  }
  return false;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(StateFileNames, BackupAndTemporaryNamesReplaceTheExtension) {
  EXPECT_EQ(backup_path_of("/d/settings.json"), "/d/settings.json.bak");
  const uint64_t counter = next_temp_counter();
  EXPECT_GE(counter, 1u);
  EXPECT_EQ(temp_path_of("/d/settings.json", 7, "00ff"),
            "/d/settings.json." + std::to_string(::getpid()) + ".7.00ff.tmp");
  EXPECT_GT(next_temp_counter(), counter);
}

class AtomicWrite : public StoreTest {};

TEST_F(AtomicWrite, CreatesPrivateFoldersAndFilesAndLeavesNoTemporary) {
  const auto path = app("settings.json");
  ASSERT_EQ(write_file_atomic(files_, path, "{\"a\":1}"), std::nullopt);
  EXPECT_EQ(read_text(path), "{\"a\":1}");
  EXPECT_EQ(mode_of(path), 0600u);
  EXPECT_EQ(mode_of(app_dir_), 0700u);
  EXPECT_FALSE(has_temp_files(app_dir_));
}

TEST_F(AtomicWrite, EveryFailureHasItsTextAndRemovesTheTemporary) {
  const auto path = app("settings.json");
  write_text(path, "old");
  struct Row {
    const char* name;
    std::function<void(FaultyFileOps&)> arrange;
    std::string prefix;
    std::string content_after;
  };
  const std::vector<Row> rows = {
      {"folder cannot be made", [&](FaultyFileOps& f) { f.fail_create_dirs(under(app_dir_), EACCES); },
       "failed to create data directory: Permission denied (os error 13)", "old"},
      {"temporary write fails", [](FaultyFileOps& f) { f.fail_write(named_tmp(), FsStep::kWrite, ENOSPC); },
       "failed to write temporary file: No space left on device (os error 28)", "old"},
      {"temporary flush fails", [](FaultyFileOps& f) { f.fail_write(named_tmp(), FsStep::kFlush, EIO); },
       "failed to write temporary file: Input/output error (os error 5)", "old"},
      {"rename and direct write fail",
       [&](FaultyFileOps& f) {
         f.fail_rename(named("settings.json"), EBUSY);
         f.fail_write(named("settings.json"), FsStep::kOpen, EACCES);
       },
       "failed to commit file atomically: rename failed (Device or resource busy (os error 16)); direct write "
       "failed (Permission denied (os error 13))",
       "old"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FaultyFileOps files;
    row.arrange(files);
    const auto error = write_file_atomic(files, path, "new");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, row.prefix);
    EXPECT_EQ(read_text(path), row.content_after);
    EXPECT_FALSE(has_temp_files(app_dir_));
  }
}

TEST_F(AtomicWrite, FailedRenameFallsBackToADirectWrite) {
  const auto path = app("settings.json");
  write_text(path, "old");
  FaultyFileOps files;
  files.fail_rename(named("settings.json"), EBUSY);
  EXPECT_EQ(write_file_atomic(files, path, "new"), std::nullopt);
  EXPECT_EQ(read_text(path), "new");
  EXPECT_FALSE(has_temp_files(app_dir_));
}

TEST_F(AtomicWrite, OnlyCrossDeviceCommitErrorsEarnAnotherDirectWrite) {
  const auto path = app("settings.json");
  write_text(path, "old");
  FaultyFileOps cross;
  cross.fail_rename(named("settings.json"), EXDEV);
  cross.fail_write(named("settings.json"), FsStep::kOpen, EXDEV);
  EXPECT_EQ(write_file_atomic(cross, path, "new"),
            "failed to persist file directly: Invalid cross-device link (os error 18)");
  // EEXIST is 17, the number another platform uses for a cross-drive move; here it is a plain failure.
  FaultyFileOps exists;
  exists.fail_rename(named("settings.json"), EBUSY);
  exists.fail_write(named("settings.json"), FsStep::kOpen, EEXIST);
  const auto error = write_file_atomic(exists, path, "new");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("failed to commit file atomically: ", 0), 0u);
  EXPECT_FALSE(has_temp_files(app_dir_));
}

TEST_F(AtomicWrite, LockedWriteWaitsForThePersistenceLock) {
  std::unique_lock held(persistence_lock());
  std::atomic<bool> done{false};
  std::thread writer([&] {
    (void)write_file_locked(files_, app("skin.json"), "{}");
    done = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(done.load());
  held.unlock();
  writer.join();
  EXPECT_TRUE(done.load());
}

class BackupRefresh : public StoreTest {};

TEST_F(BackupRefresh, FollowsTheRefreshRule) {
  const auto path = app("settings.json");
  const auto backup = backup_path_of(path);
  write_text(path, R"({"v":0})");
  // First write of the process: the backup takes the old content.
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":1})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":0})");
  clock_.advance(10s);
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":2})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":0})");
  clock_.advance(288s);  // 298 s after the refresh: still fresh
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":3})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":0})");
  clock_.advance(1s);  // 299 s: not more than 299 s
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":4})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":0})");
  clock_.advance(1s);  // 300 s after the refresh
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":5})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":4})");
  // A backup deleted by hand comes back at the next save, whatever the table says.
  std::filesystem::remove(backup);
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":6})"), std::nullopt);
  EXPECT_EQ(read_text(backup), R"({"v":5})");
  EXPECT_EQ(read_text(path), R"({"v":6})");
}

TEST_F(BackupRefresh, SameBytesWriteNothing) {
  const auto path = app("settings.json");
  write_text(path, R"({"v":1})");
  const int before = files_.writes();
  ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":1})"), std::nullopt);
  EXPECT_EQ(files_.writes(), before);
  EXPECT_FALSE(std::filesystem::exists(backup_path_of(path)));
}

TEST_F(BackupRefresh, InvalidMainFileIsReplacedWithoutABackup) {
  for (const char* old : {"[]", "{\"broken\":", "   ", "{\"a\":1,\"a\":2}"}) {
    SCOPED_TRACE(old);
    const auto path = app("settings.json");
    write_text(path, old);
    std::filesystem::remove(backup_path_of(path));
    ASSERT_EQ(write_state_with_backup(store(), path, R"({"v":1})"), std::nullopt);
    EXPECT_EQ(read_text(path), R"({"v":1})");
    EXPECT_FALSE(std::filesystem::exists(backup_path_of(path)));
  }
}

TEST_F(BackupRefresh, FailedBackupDoesNotFailTheWrite) {
  const auto path = app("settings.json");
  write_text(path, R"({"v":0})");
  files_.fail_write(named("settings.json.bak"), FsStep::kOpen, EACCES);
  files_.fail_rename(named("settings.json.bak"), EACCES);
  EXPECT_EQ(write_state_with_backup(store(), path, R"({"v":1})"), std::nullopt);
  EXPECT_EQ(read_text(path), R"({"v":1})");
}

TEST(ReadJsonObjectFile, AcceptsOnlyObjects) {
  TempDir dir;
  PosixFileOps files;
  struct Row {
    const char* name;
    std::optional<std::string> content;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"object", "{\"a\":1}", true},
      {"missing", std::nullopt, false},
      {"array", "[1]", false},
      {"blank", " \n ", false},
      {"truncated", "{\"a\":", false},
      {"not utf-8", "{\"a\":\"\xff\"}", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"duplicate key", "{\"a\":1,\"a\":2}", false},
      {"nested too deep", "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}", false},
      {"nested within the limit", "{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = dir.path() / (std::string(row.name) + ".json");
    if (row.content) write_text(path, *row.content);
    const auto read = read_json_object_file(files, path);
    EXPECT_EQ(read.has_value(), row.accepted);
    if (read) {
      EXPECT_EQ(read->text, *row.content);
    }
  }
}

TEST(StoreFolderRules, LegacyFolderComesFromHomeElseTheProfile) {
  Environment env;
  env.home = "/home/ann";
  auto folders = resolve_store_folders(env, std::filesystem::path("/profile/ann"), "");
  EXPECT_EQ(folders.app_data, std::filesystem::path("/home/ann/.local/share/com.pawvella.desktop"));
  EXPECT_EQ(folders.legacy, std::filesystem::path("/home/ann/.pawvella"));
  env.home.clear();
  folders = resolve_store_folders(env, std::filesystem::path("/profile/ann"), "");
  EXPECT_EQ(folders.legacy, std::filesystem::path("/profile/ann/.pawvella"));
  folders = resolve_store_folders(env, std::nullopt, "");
  EXPECT_FALSE(folders.legacy.has_value());
  EXPECT_FALSE(folders.app_data.has_value());
  env.xdg_data_home = "/xdg";
  EXPECT_EQ(resolve_store_folders(env, std::nullopt, "").app_data, std::filesystem::path("/xdg/com.pawvella.desktop"));
}

TEST(StoreFolderRules, BackupFoldersFollowUserDirs) {
  Environment env;
  env.home = "/home/ann";
  const auto folders = resolve_store_folders(
      env, std::nullopt, "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  EXPECT_FALSE(folders.downloads.has_value());  // set to the home folder: switched off
  EXPECT_EQ(folders.desktop, std::filesystem::path("/home/ann/Schreibtisch"));
  EXPECT_EQ(resolve_store_folders(env, std::nullopt, "").downloads, std::filesystem::path("/home/ann/Downloads"));
}

TEST(RemoveDirIfPresent, ReportsRemovedAndAbsent) {
  TempDir dir;
  write_text(dir.path() / "cache" / "a" / "b.txt", "x");
  EXPECT_EQ(std::get<bool>(remove_dir_if_present(dir.path() / "cache")), true);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache"));
  EXPECT_EQ(std::get<bool>(remove_dir_if_present(dir.path() / "cache")), false);
}

}  // namespace
}  // namespace pawvella::testing
