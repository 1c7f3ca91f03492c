/*
 * Tests the recycle guard at three levels: the text rules for paths, the decision on ready-made
 * facts, and the whole check on real folders and links. The decision tables fill ResolvedFacts by
 * hand, so they touch no disk and can judge Windows-form keys on Linux. The tree tests go the long
 * way: prepare_recycle_guard turns a temporary home into keys, and check_recycle_path_allowed
 * judges real paths with them. Refusals are compared by message constant, so a case shows which
 * answer was given and not just that the path was refused.
 */
#include "file_recycle/recycle_guard.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using namespace recycle_text;

// One table row. The defaults describe a named path that is no mount root and has no known mount,
// so an ordinary row gives just the key and the answer.
struct KeyCase {
  std::string key;
  std::optional<std::string> expected;  // none: allowed
  bool has_name = true;
  bool mount_root = false;
  // Top folder of the mount that holds the path. The Linux table needs it to recognise a trash
  // folder lying directly on a mounted disk.
  std::optional<std::string> mount_top = std::nullopt;
};

void expect_decisions(const RecycleGuardKeys& keys, const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    ResolvedFacts facts;
    facts.key = c.key;
    facts.has_name = c.has_name;
    facts.mount_root = c.mount_root;
    facts.mount_top = c.mount_top;
    // The fixed uid gives the trash rows their meaning: under the mount top, .trash-1000 is this
    // user's trash and refused, while .trash-1001 is an ordinary folder.
    facts.uid = 1000;
    EXPECT_EQ(decide_recycle_path(facts, keys), c.expected) << c.key;
  }
}

TEST(RecycleGuardKeys, NormalizeAndWithin) {
  // Only ASCII letters are lowered, so Ä stays while B becomes b. One trailing slash goes but the
  // inner double slash stays, and the lone byte FF, which is not valid UTF-8, becomes the
  // replacement character EF BF BD.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"C:\\Windows\\", "c:/windows"}, {"\\\\?\\C:\\Users\\Ann", "c:/users/ann"},
      {"\\\\?\\UNC\\srv\\share\\x", "unc/srv/share/x"}, {"\\\\?\\", ""}, {"/", "/"}, {"///", ""},
      {"/Ä/B//c/", "/Ä/b//c"}, {std::string("/a\xff"), "/a\xEF\xBF\xBD"}};
  for (const auto& [path, key] : keys) EXPECT_EQ(normalize_path_separators(path), key) << path;
  EXPECT_TRUE(path_is_within("c:/windows", "c:/windows/x"));
  // A folder counts as within itself, so one call covers both the folder and its contents.
  EXPECT_TRUE(path_is_within("c:/windows", "c:/windows"));
  // The match must end at a path separator; a bare prefix comparison would put windows2 inside
  // windows.
  EXPECT_FALSE(path_is_within("c:/windows", "c:/windows2"));
  // An empty key contains nothing. Otherwise one blank entry among the keys would protect every
  // path.
  EXPECT_FALSE(path_is_within("", "c:/windows"));
}

TEST(RecycleGuardDecision, WindowsFormTable) {
  // The keys are written already normalised, in lower case with forward slashes, because this
  // table skips the step that resolves a path.
  RecycleGuardKeys keys;
  keys.home = "c:/users/ann";
  keys.program_folders = {"d:/tools/app"};
  keys.env_prefixes = {"d:/win"};
  // A standard folder is refused as a whole while a file in it is allowed. A program folder also
  // protects its parents: d:/tools is refused because d:/tools/app would go with it, and d:/tools2
  // is not.
  expect_decisions(keys, {
      {"c:/windows", kSystemFolder},
      {"c:/windows/system32/notepad.exe", kInSystemFolder},
      {"c:/windows2/x.txt", std::nullopt},
      {"c:/program files (x86)", kSystemFolder},
      {"c:/program files (x86)/x", kInSystemFolder},
      {"c:/programdata", kSystemFolder},
      {"c:/programdata/x", kInSystemFolder},
      {"c:/users", kSystemFolder},
      {"c:/users/public/x.txt", std::nullopt},
      {"c:/users/ann", kHomeFolder},
      {"c:/users/ann/desktop", kStandardFolder},
      {"c:/users/ann/desktop/a.txt", std::nullopt},
      {"c:/users/ann/appdata", kStandardFolder},
      {"c:/users/ann/appdata/local/x", kAppDataFolder},
      {"c:/users/ann/onedrive", kStandardFolder},
      {"d:/", kDiskRoot, false},
      {"d:/tools/app/readme.txt", kProgramFolder},
      {"d:/tools", kProgramFolder},
      {"d:/tools2", std::nullopt},
      {"d:/win/a.txt", kInSystemFolder},
      {"d:/win", kInSystemFolder},
      {"/volumes/usb", kVolumeRoot},
      {"/volumes", kSystemFolder},
  });
  // Without a home the user folder is just another path below c:/users, and its appdata loses its
  // protection too.
  RecycleGuardKeys no_home = keys;
  no_home.home.reset();
  expect_decisions(no_home, {{"c:/users/ann", std::nullopt}, {"c:/users/ann/appdata/local/x", std::nullopt}});
}

TEST(RecycleGuardDecision, LinuxTable) {
  RecycleGuardKeys keys;
  keys.home = "/home/ann";
  keys.app_data_folders = {"/home/ann/.config", "/home/ann/.local/share/trash"};
  keys.standard_folders = {"/home/ann/桌面"};
  keys.program_folders = {"/home/ann/.local/share/com.pawvella.desktop", "/srv/pawvella/bin"};
  // App data folders are refused together with their contents, standard folders only as a whole.
  // The desktop is known both by the listed localised name and by the plain name "desktop" under
  // home.
  std::vector<KeyCase> cases = {
      {"/", kDiskRoot, false},
      {"/home", kSystemFolder},
      {"/tmp", kSystemFolder},
      {"/work", kSystemFolder},
      {"/home/ann", kHomeFolder},
      {"/home/ann/.config", kAppDataFolder},
      {"/home/ann/.config/x", kAppDataFolder},
      {"/home/ann/.local/share/trash/files/a.txt", kAppDataFolder},
      {"/home/ann/桌面", kStandardFolder},
      {"/home/ann/桌面/a.txt", std::nullopt},
      {"/home/ann/desktop", kStandardFolder},
      {"/home/ann/notes/a.txt", std::nullopt},
      {"/data/disk", kVolumeRoot, true, true},
      {"/data/disk/.trash-1000/files/x", kAppDataFolder, true, false, "/data/disk"},
      {"/data/disk/.trash", kAppDataFolder, true, false, "/data/disk"},
      {"/data/disk/.trash-1001/x", std::nullopt, true, false, "/data/disk"},
      {"/data/disk/x.txt", std::nullopt, true, false, "/data/disk"},
      {"/home/ann/.local/share/com.pawvella.desktop/skins", kProgramFolder},
      {"/home/ann/.local", kProgramFolder},
      {"/srv/pawvella", kProgramFolder},
      {"/srv/pawvella2/x", std::nullopt},
  };
  // Each of these gives two rows, because the folder itself and something inside it get different
  // messages.
  for (const char* folder : {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc",
                             "/root", "/run", "/sbin", "/sys", "/usr", "/var"}) {
    cases.push_back({folder, kSystemFolder});
    cases.push_back({std::string(folder) + "/a", kInSystemFolder});
  }
  expect_decisions(keys, cases);
}

// Real paths of this system: judged only, never moved.
TEST(RecycleGuardFiles, SystemLinksAreJudgedWhereTheyStand) {
  // Empty keys: no home and no program folders, so the refusals below do not depend on who runs
  // the test.
  const RecycleGuardKeys keys;
  const auto message = [&](const char* path) {
    const RecycleGuardOutcome outcome = check_recycle_path_allowed(path, keys);
    const auto* blocked = std::get_if<RecycleBlocked>(&outcome);
    return blocked ? blocked->message : std::string("not blocked");
  };
  EXPECT_EQ(message("/"), kDiskRoot);
  // Where /lib64 and /bin are links into /usr, following them would give the "inside a system
  // folder" answer. The whole-folder answer shows that the last part of the path is not followed.
  EXPECT_EQ(message("/lib64"), kSystemFolder);
  EXPECT_EQ(message("/bin"), kSystemFolder);
  EXPECT_EQ(message("/bin/sh"), kInSystemFolder);
  EXPECT_EQ(message("/etc/hostname"), kInSystemFolder);
  // A missing path is an outcome of its own, neither allowed nor blocked. The empty path belongs
  // here too and is not taken for the current folder.
  EXPECT_TRUE(std::holds_alternative<RecycleMissing>(check_recycle_path_allowed("/no/such/file", keys)));
  EXPECT_TRUE(std::holds_alternative<RecycleMissing>(check_recycle_path_allowed("", keys)));
}

class RecycleGuardTree : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_.path() / "home";
    fs::create_directories(home_ / "桌面");
    fs::create_directories(home_ / ".config");
    fs::create_directories(home_ / "app");
    std::ofstream(home_ / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    RecycleGuardInputs inputs;
    inputs.home = home_;
    // $HOME in this text stands for the home given above, which makes the localised desktop a
    // standard folder.
    inputs.user_dirs = "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
    inputs.program_folders = {home_ / "app"};
    keys_ = prepare_recycle_guard(inputs);
  }
  testing::TempDir dir_{"recycle-guard"};
  fs::path home_;
  RecycleGuardKeys keys_;
};

TEST_F(RecycleGuardTree, LinksStayLinksAndCasesStayApart) {
  fs::create_symlink("/etc", home_ / "桌面/etc-link");
  std::ofstream(home_ / "桌面/a.txt") << "a";
  std::ofstream(home_ / "桌面/A.txt") << "A";
  // The marker text equals none of the expected paths, so a refused or missing item fails the
  // comparison.
  const auto resolved = [&](const fs::path& path) {
    const RecycleGuardOutcome outcome = check_recycle_path_allowed(path, keys_);
    const auto* allowed = std::get_if<RecycleAllowed>(&outcome);
    return allowed ? allowed->resolved : fs::path("(not allowed)");
  };
  // The temporary folder may itself lie behind a link, so expected paths start from the canonical
  // parent and add the last name unchanged.
  const fs::path desk = fs::canonical(home_ / "桌面");
  EXPECT_EQ(resolved(home_ / "桌面/etc-link"), desk / "etc-link");
  EXPECT_EQ(resolved(home_ / "./桌面/../桌面/a.txt"), desk / "a.txt");
  EXPECT_EQ(resolved(home_ / "桌面/A.txt"), desk / "A.txt");
  // A link to the desktop folder is the link, not the folder.
  fs::create_symlink(home_ / "桌面", home_ / "app-desk");
  EXPECT_EQ(resolved(home_ / "app-desk"), fs::canonical(home_) / "app-desk");
  // Reached through a link, the folder itself is still the whole standard folder.
  const RecycleGuardOutcome through = check_recycle_path_allowed(home_ / "app-desk/", keys_);
  // The slash after app-desk makes the path mean the link's target, where the same name without it
  // meant the link. The type is asserted first because std::get throws on another alternative.
  ASSERT_TRUE(std::holds_alternative<RecycleBlocked>(through));
  EXPECT_EQ(std::get<RecycleBlocked>(through).message, kStandardFolder);
}

TEST_F(RecycleGuardTree, ProtectedPlacesOfTheTree) {
  // SetUp names no config folder, yet a file in .config under the home is refused as app data.
  std::ofstream(home_ / ".config/x") << "x";
  std::ofstream(home_ / "app/readme") << "x";
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {home_, kHomeFolder}, {home_ / "桌面", kStandardFolder}, {home_ / ".config/x", kAppDataFolder},
      {home_ / "app/readme", kProgramFolder}, {home_ / "app", kProgramFolder}};
  for (const auto& [path, expected] : cases) {
    const RecycleGuardOutcome outcome = check_recycle_path_allowed(path, keys_);
    ASSERT_TRUE(std::holds_alternative<RecycleBlocked>(outcome)) << path;
    EXPECT_EQ(std::get<RecycleBlocked>(outcome).message, expected) << path;
  }
}

TEST(RecycleGuardHome, FromHomeWhenNoProfile) {
  const char* saved_home = std::getenv("HOME");
  // Copied at once, because a later setenv may invalidate the pointer that getenv returned.
  const std::string home = saved_home ? saved_home : "";
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", "  /home/ann \t", 1);
  // Spaces and tabs around the value are trimmed.
  EXPECT_EQ(user_home_dir(), fs::path("/home/ann"));
  ::setenv("HOME", "   ", 1);
  // A value of blanks alone counts as no home, not as a folder named by spaces.
  EXPECT_EQ(user_home_dir(), std::nullopt);
  ::setenv("USERPROFILE", "/home/profile", 1);
  EXPECT_EQ(user_home_dir(), fs::path("/home/profile"));
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace pawvella
