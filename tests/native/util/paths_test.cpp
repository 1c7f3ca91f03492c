/*
 * Checks where the app's folders lie and that only a private folder of the current user is
 * accepted. The environment is handed in as a value, so the process's own variables do not matter.
 * The later tests work on real folders under the temporary folder, named by process. Mind the two
 * meanings of an empty answer: from ensure_private_dir it means success, from private_app_data_dir
 * it means there is no usable folder.
 */
#include "util/paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pawvella {
namespace {

TEST(Paths, FoldersFollowXdgThenHome) {
  struct Row {
    const char* name;
    // Filled by position in the rows below, so a field added or moved in Environment shifts their
    // meaning.
    Environment env;
    const char* data;
    const char* cache;
    const char* runtime;
  };
  // The rows keep pointers into this string, so it must outlive them.
  const std::string uid_runtime = "/tmp/com.pawvella.desktop-" + std::to_string(getuid());
  // A relative XDG path counts as unset. Without a usable runtime folder the name under /tmp
  // carries the user id, which keeps users apart.
  const Row rows[] = {
      {"xdg set", {"/home/u", "/x/data", "", "/x/cache", "/run/user/5", "", false}, "/x/data/com.pawvella.desktop",
       "/x/cache/com.pawvella.desktop", "/run/user/5/com.pawvella.desktop"},
      {"xdg unset", {"/home/u", "", "", "", "", "", false}, "/home/u/.local/share/com.pawvella.desktop",
       "/home/u/.cache/com.pawvella.desktop", uid_runtime.c_str()},
      {"relative xdg ignored", {"/home/u", "rel/data", "", "rel/cache", "rel/run", "", false},
       "/home/u/.local/share/com.pawvella.desktop", "/home/u/.cache/com.pawvella.desktop", uid_runtime.c_str()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(app_data_dir(row.env), row.data);
    EXPECT_EQ(app_cache_dir(row.env), row.cache);
    EXPECT_EQ(app_runtime_dir(row.env), row.runtime);
  }
}

TEST(Paths, PrivateDirIsCreatedTightenedOrRefused) {
  const auto base = std::filesystem::temp_directory_path() / ("pawvella-paths-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  const auto dir = base / "a" / "b";
  ASSERT_EQ(ensure_private_dir(dir), std::nullopt);
  struct stat info {};
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Loosens the folder on purpose, so the next call meets one that exists with the wrong mode.
  chmod(dir.c_str(), 0755);
  ASSERT_EQ(ensure_private_dir(dir), std::nullopt);
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "an existing folder open to others is made private";

  const auto link = base / "link";
  // The link leads to a folder that was accepted a moment ago, so a refusal can only be due to the
  // link itself.
  std::filesystem::create_directory_symlink(dir, link);
  EXPECT_NE(ensure_private_dir(link), std::nullopt) << "a symbolic link is not accepted as the folder";
  const auto file = base / "file";
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  EXPECT_NE(ensure_private_dir(file), std::nullopt);
  std::filesystem::remove_all(base);
}

// A folder someone else owns is refused and left as it is: as root one handed to nobody (65534), otherwise
// the root folder, which root owns.
TEST(Paths, AnotherUsersFolderIsRefusedAndLeftAlone) {
  const auto base = std::filesystem::temp_directory_path() / ("pawvella-paths-other-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::path theirs = "/";
  if (::geteuid() == 0) {
    theirs = base / "theirs";
    std::filesystem::create_directories(theirs);
    ASSERT_EQ(::chmod(theirs.c_str(), 0755), 0);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  // lstat looks at the entry itself and does not follow a link.
  ASSERT_EQ(::lstat(theirs.c_str(), &before), 0);
  // The test proves nothing on a folder of our own, so it stops here if the setup did not give a
  // foreign one.
  ASSERT_NE(before.st_uid, ::geteuid()) << theirs << " is ours";
  EXPECT_EQ(ensure_private_dir(theirs), "folder " + theirs.string() + " belongs to another user");
  struct stat after {};
  ASSERT_EQ(::lstat(theirs.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode) << "its mode is not touched";
  EXPECT_EQ(after.st_uid, before.st_uid);
  // Removes `base` and not `theirs`, which may be the root folder. Without root `base` was never
  // made, and removing it does nothing.
  std::filesystem::remove_all(base);
}

// Without a home folder the data goes to the private runtime folder; one another user made there first is
// no data folder at all.
TEST(Paths, ARuntimeFolderTakenByAnotherUserGivesNoDataFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing a folder to another user needs root";
  const auto base = std::filesystem::temp_directory_path() / ("pawvella-paths-run-" + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  Environment env;
  // A home of /tmp is not used for data: the answer expected below is the runtime folder.
  env.home = "/tmp";
  env.xdg_runtime_dir = (base / "run").string();
  const auto runtime = base / "run" / kAppIdentifier;
  std::filesystem::create_directories(runtime);
  // The mode is already private, so the owner is the only possible reason for the refusal.
  ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
  ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
  EXPECT_EQ(private_app_data_dir(env), std::nullopt);
  // Only the owner changes between the two calls.
  ASSERT_EQ(::chown(runtime.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(private_app_data_dir(env), runtime) << "once it is ours it is used";
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace pawvella
