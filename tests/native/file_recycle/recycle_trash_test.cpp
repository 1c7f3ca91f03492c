/*
 * Runs recycling on real files in a temporary home, then tests the pieces around it: storage
 * kinds, size estimates, the inspection of a drop, undo and opening the trash. The fixture's
 * recycle() hands recycle_paths the guard keys, a trash and a storage locator. That trash is the
 * real Linux one behind a jail, or a script where a test needs an exact failure. The work folder
 * and the trash must share a device, because a rename cannot cross devices. The storage answer is
 * fixed, so a test picks the kind of disk without owning one.
 */
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "file_recycle/recycle_context.h"
#include "file_recycle/recycle_ops.h"
#include "platform/fake/fake_folder_opener.h"
#include "platform/fake/fake_process_launcher.h"
#include "platform/linux/trash_linux.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Uses lstat, so a link gives its own inode and not its target's. An equal inode before and after
// a move proves a rename, since a copy would get a new one; 0 means the lookup failed.
ino_t inode_of(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The real trash, refusing (by ending the test run) any item outside the test's own folder.
class JailedTrash final : public Trash {
 public:
  JailedTrash(fs::path root, std::unique_ptr<Trash> real) : root_(std::move(root)), real_(std::move(real)) {}
  TrashMove move_to_trash(const fs::path& item) override {
    // Folds "." and ".." in the text first, so root/../other cannot pass the prefix test.
    const std::string text = item.lexically_normal().string();
    // The added slash keeps a sibling such as root2 from counting as inside root, and refuses root
    // itself.
    if (!text.starts_with(root_.string() + "/")) {
      std::fprintf(stderr, "trash jail: %s is outside %s\n", text.c_str(), root_.c_str());
      std::abort();
    }
    return real_->move_to_trash(item);
  }

 private:
  fs::path root_;
  std::unique_ptr<Trash> real_;
};

// Gives the nth call the nth scripted answer and records what was asked, without touching the
// disk. Calls beyond the script get a default TrashMove, which counts as moved.
class ScriptedTrash final : public Trash {
 public:
  std::vector<TrashMove> answers;
  std::vector<fs::path> asked;
  TrashMove move_to_trash(const fs::path& item) override {
    asked.push_back(item);
    // The item is already recorded here, so the size is the number of this call: the first call
    // sees 1 and takes answers[0].
    if (asked.size() > answers.size()) return TrashMove{};
    return answers[asked.size() - 1];
  }
};

// Reports one kind for all paths, with one entry per path as the caller asked.
class FixedStorage final : public StorageLocator {
 public:
  StorageKind kind = StorageKind::kLocal;
  std::vector<StorageKind> classify(const std::vector<fs::path>& paths) override {
    return std::vector<StorageKind>(paths.size(), kind);
  }
};

// A temporary home on one device, with its data folder and trash inside the test folder.
class RecycleTrash : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made canonical because the jail compares path text; a root spelled through a link would not
    // match resolved items.
    root_ = fs::canonical(dir_.path());
    home_ = root_ / "home";
    work_ = root_ / "work";
    data_ = home_ / ".local/share";
    fs::create_directories(data_);
    fs::create_directories(work_);
    struct stat a{}, b{};
    ASSERT_EQ(::stat(work_.c_str(), &a), 0);
    ASSERT_EQ(::stat(data_.c_str(), &b), 0);
    // With two devices, moves from work_ to the home trash would fail with EXDEV and say nothing
    // about the code under test.
    if (a.st_dev != b.st_dev) GTEST_SKIP() << "the test folder spans two devices";
    RecycleGuardInputs inputs;
    inputs.home = home_;
    // The guard and the trash below get the same data folder, so the trash that receives files is
    // also the one the guard protects.
    inputs.xdg_data_home = data_;
    // This folder does not exist yet. OutcomesThatMoveNothing creates it later and still expects
    // the refusal.
    inputs.program_folders = {root_ / "app"};
    keys_ = prepare_recycle_guard(inputs);
    trash_ = std::make_unique<JailedTrash>(root_, make_linux_trash(data_));
  }
  void TearDown() override {
    // Nothing of these tests may reach the shared temporary folder's own trash.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / (".Trash-" + std::to_string(::getuid()))));
  }
  fs::path file(const std::string& relative, const std::string& text = "x") {
    const fs::path path = work_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
  }
  // A null trash means the jailed real one; a test passes its own to script the answers.
  RecycleResult recycle(const std::vector<std::string>& paths, Trash* trash = nullptr) {
    return recycle_paths(paths, RecycleDeps{keys_, trash ? *trash : *trash_, storage_});
  }
  fs::path trash_dir() const { return data_ / "Trash"; }

  testing::TempDir dir_{"recycle-trash"};
  fs::path root_, home_, work_, data_;
  RecycleGuardKeys keys_;
  std::unique_ptr<Trash> trash_;
  FixedStorage storage_;
};

// A path is used exactly as given: names that differ by a trailing space or by case are other files.
TEST_F(RecycleTrash, RecyclesEachNameAsGivenBesideItsNeighbours) {
  const fs::path plain = file("b.txt", "plain");
  const fs::path spaced = file("b.txt ", "spaced");
  const fs::path upper = file("B.txt", "upper");
  ASSERT_TRUE(recycle({spaced.string()}).ok);
  EXPECT_FALSE(fs::exists(spaced));
  EXPECT_EQ(read_text(trash_dir() / "files/b.txt "), "spaced");
  ASSERT_TRUE(recycle({upper.string()}).ok);
  EXPECT_EQ(read_text(trash_dir() / "files/B.txt"), "upper");
  EXPECT_EQ(read_text(plain), "plain") << "b.txt stays where it is";
  // Trimming the path would find b.txt here and recycle the wrong file; the right answer is that
  // nothing is there.
  EXPECT_EQ(recycle({spaced.string()}).code, "not_found") << "gone, and not mistaken for b.txt";
  EXPECT_EQ(read_text(plain), "plain");
}

TEST_F(RecycleTrash, MovesByRenameWithItsRecord) {
  const fs::path item = file("dir with space/報告 100%.txt", "hello");
  const ino_t inode = inode_of(item);
  // Blank entries are dropped without failing the request, so the count is 1 and the total is the
  // 5 bytes of "hello".
  const RecycleResult result = recycle({"", "   ", item.string()});
  EXPECT_EQ(result.to_json().dump(),
            R"({"ok":true,"code":"ok","message":null,"recycledCount":1,"totalBytes":5,"sizeEstimated":false,"undoToken":null})");
  EXPECT_FALSE(fs::exists(item));
  const fs::path trashed = trash_dir() / "files/報告 100%.txt";
  EXPECT_EQ(inode_of(trashed), inode);
  const std::string info = read_text(trash_dir() / "info/報告 100%.txt.trashinfo");
  EXPECT_EQ(info.substr(0, info.find("DeletionDate=")),
            "[Trash Info]\nPath=" + trash_info_path(item.string()) + "\n");
  // The record encodes each UTF-8 byte outside the plain set: a space becomes %20, the percent
  // sign %25, and 報 the three bytes %E5%A0%B1. Slashes stay as they are, and so does the name of
  // the record file itself.
  EXPECT_NE(info.find("/dir%20with%20space/%E5%A0%B1%E5%91%8A%20100%25.txt"), std::string::npos) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$"))) << info;
}

TEST_F(RecycleTrash, SameNamesGetTwoEntriesAndCasesAreTwoFiles) {
  const fs::path one = file("one/a.txt"), two = file("two/a.txt"), upper = file("one/A.txt");
  // Five paths name three files: the double slash and the ".." spelling both lead to one/a.txt
  // again and are counted once. Without that, the second spelling would be reported missing after
  // the first had moved.
  const RecycleResult result = recycle({one.string(), (work_ / "one//a.txt").string(), (work_ / "one/../one/a.txt").string(),
                                        two.string(), upper.string()});
  EXPECT_TRUE(result.ok) << result.message.value_or("");
  EXPECT_EQ(result.recycled_count, 3u);
  // The second a.txt gets its number before the extension. The file and its record must carry the
  // same name, or the entry could not be restored.
  for (const char* name : {"a.txt", "a.2.txt", "A.txt"}) {
    EXPECT_TRUE(fs::exists(trash_dir() / "files" / name)) << name;
    EXPECT_TRUE(fs::exists(trash_dir() / "info" / (std::string(name) + ".trashinfo"))) << name;
  }
}

TEST_F(RecycleTrash, ALinkMovesAndItsTargetStays) {
  const fs::path target = file("target.txt", "keep");
  const fs::path link = work_ / "link";
  fs::create_symlink(target, link);
  EXPECT_TRUE(recycle({link.string()}).ok);
  EXPECT_TRUE(fs::is_symlink(trash_dir() / "files/link"));
  EXPECT_EQ(read_text(target), "keep");
}

TEST_F(RecycleTrash, NoTrashFolderMeansNothingMoves) {
  fs::create_directories(trash_dir() / "info");
  // A plain file where the "files" folder belongs makes this trash unusable, which must stop the
  // move and not lead to a deletion.
  std::ofstream(trash_dir() / "files") << "not a folder";
  const fs::path item = file("stay.txt");
  const RecycleResult result = recycle({item.string()});
  EXPECT_EQ(result.code, "trash_unsupported");
  EXPECT_EQ(result.message, "该磁盘不支持系统回收站或文件超出回收站上限，为防误删已拦截");
  EXPECT_TRUE(fs::exists(item));
  EXPECT_TRUE(fs::is_empty(trash_dir() / "info"));
}

TEST_F(RecycleTrash, AFailedRenameLeavesNoRecord) {
  // A folder cannot be renamed into itself: the real rename fails with EINVAL.
  const std::unique_ptr<Trash> trash = make_linux_trash(data_);
  // The trash lies in .local/share, so moving .local would put it inside itself. Calling the trash
  // directly keeps the guard from refusing first.
  const fs::path local = home_ / ".local";
  const TrashMove move = trash->move_to_trash(local);
  EXPECT_EQ(move.status, TrashMove::Status::kFailed);
  EXPECT_EQ(move.error_number, EINVAL);
  EXPECT_TRUE(fs::is_directory(data_));
  // The failed move must take its record back, or the trash would list an item that is still in
  // its old place.
  EXPECT_TRUE(fs::is_empty(trash_dir() / "info"));
}

TEST_F(RecycleTrash, AStoppedBatchCountsWhatMoved) {
  ScriptedTrash scripted;
  // The default answer is a success, so a moves, b fails with error 5, and nothing is scripted for
  // c.
  scripted.answers = {TrashMove{}, TrashMove{TrashMove::Status::kFailed, 5, {}}};
  const fs::path a = file("a"), b = file("b"), c = file("c");
  const RecycleResult result = recycle({a.string(), b.string(), c.string()}, &scripted);
  // A failed batch still reports the one item that moved, but its totalBytes is 0 although a holds
  // one byte.
  EXPECT_EQ(result.to_json().dump(),
            R"J({"ok":false,"code":"error","message":"移入系统回收站失败 (0x00000005)","recycledCount":1,"totalBytes":0,"sizeEstimated":false,"undoToken":null})J");
  // The batch stops at the first failure, so c is not even asked for.
  EXPECT_EQ(scripted.asked, (std::vector<fs::path>{a, b}));
}

TEST_F(RecycleTrash, OutcomesThatMoveNothing) {
  const fs::path item = file("keep.txt");
  fs::create_directories(root_ / "app");
  struct Case {
    std::vector<std::string> paths;
    StorageKind storage;
    std::string code, message;
  };
  // In the mixed rows the good file comes first. That it stays in place shows that all paths are
  // checked before the first one moves.
  const std::vector<Case> cases = {
      {{}, StorageKind::kLocal, "not_found", "没有可回收的文件"},
      {{" ", "\t"}, StorageKind::kLocal, "not_found", "没有可回收的文件"},
      {{item.string(), (work_ / "gone").string()}, StorageKind::kLocal, "not_found", "文件已不存在或已被移动"},
      {{item.string(), home_.string()}, StorageKind::kLocal, "blocked", "不能回收当前用户主目录或其上级目录"},
      {{item.string(), (root_ / "app").string()}, StorageKind::kLocal, "blocked", "不能回收帕维程序或配置数据目录"},
      {{item.string()}, StorageKind::kNetwork, "trash_unsupported", "该网络共享盘不支持系统回收站，为防误删已拦截"},
      {{item.string()}, StorageKind::kRemovable, "trash_unsupported", "外接存储或映射网络盘不支持系统回收站，为防误删已拦截"},
      {{item.string()}, StorageKind::kUnknown, "trash_unsupported", "该存储位置不支持系统回收站，为防误删已拦截"},
  };
  for (const Case& c : cases) {
    storage_.kind = c.storage;
    const RecycleResult result = recycle(c.paths);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, c.code) << c.message;
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.recycled_count, 0u);
    EXPECT_TRUE(fs::exists(item)) << c.message;
  }
  // Not even the record folder was created, so these refusals all came before the trash was
  // touched.
  EXPECT_FALSE(fs::exists(trash_dir() / "info"));
}

TEST_F(RecycleTrash, TrashAnswersMapToCodes) {
  // Only the general failure shows its number, as 32 unsigned bits in hex: -2 is 2^32 - 2, which
  // prints as 0xfffffffe.
  const std::vector<std::tuple<TrashMove::Status, int, std::string, std::string>> cases = {
      {TrashMove::Status::kPermission, EACCES, "permission_denied", "没有权限移入回收站，文件可能正在被占用"},
      {TrashMove::Status::kNotFound, ENOENT, "not_found", "文件已不存在或路径无效"},
      {TrashMove::Status::kUnsupported, EXDEV, "trash_unsupported", "该磁盘不支持系统回收站或文件超出回收站上限，为防误删已拦截"},
      {TrashMove::Status::kFailed, -2, "error", "移入系统回收站失败 (0xfffffffe)"},
  };
  const fs::path item = file("x");
  for (const auto& [status, error, code, message] : cases) {
    // A new script for each case, because answers are picked by the number of calls so far.
    ScriptedTrash scripted;
    scripted.answers = {TrashMove{status, error, {}}};
    const RecycleResult result = recycle({item.string()}, &scripted);
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(result.message, message);
  }
}

// The rename's own errors, from the real trash.
TEST_F(RecycleTrash, RealTrashErrnoMapping) {
  const std::unique_ptr<Trash> trash = make_linux_trash(data_);
  EXPECT_EQ(trash->move_to_trash(work_ / "missing").status, TrashMove::Status::kNotFound);
  fs::create_directories(trash_dir() / "files/x");  // an empty folder of that name is free to take
  // This x has no record in info, so the clash has to be noticed in the files folder. The file
  // inside keeps the folder from being empty.
  std::ofstream(trash_dir() / "files/x/inside") << "y";
  const fs::path item = file("x");
  const TrashMove move = trash->move_to_trash(item);
  EXPECT_TRUE(move.moved());
  // A name without an extension gets its number at the end, so x becomes x.2.
  EXPECT_EQ(move.trashed, trash_dir() / "files/x.2");
}

TEST_F(RecycleTrash, AnotherMountGoesToItsOwnTrash) {
  const fs::path mount = root_ / "mnt";
  fs::create_directories(mount);
  // Mounting needs privileges that an ordinary test run lacks, so a refusal skips the test and
  // does not fail it.
  if (::mount("recycle-test", mount.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Unmounts on every way out of the test, including the early return of a failed ASSERT, and
  // before the fixture and its temporary folder go. MNT_DETACH works even while something still
  // uses the mount.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mount};
  std::ofstream(mount / "far.txt") << "far";
  const ino_t inode = inode_of(mount / "far.txt");
  // The mount root itself is refused; what lies on it moves to its .Trash-<uid>.
  EXPECT_EQ(recycle({mount.string()}).code, "blocked");
  const RecycleResult result = recycle({(mount / "far.txt").string()});
  ASSERT_TRUE(result.ok) << result.message.value_or("");
  const fs::path own = mount / (".Trash-" + std::to_string(::getuid()));
  EXPECT_EQ(inode_of(own / "files/far.txt"), inode);
  const std::string info = read_text(own / "info/far.txt.trashinfo");
  // In a mount's own trash the path is written relative to the mount top, so the record stays
  // right when the disk is mounted elsewhere. The home trash writes it from the root.
  EXPECT_NE(info.find("\nPath=far.txt\n"), std::string::npos) << info;
  EXPECT_FALSE(fs::exists(trash_dir() / "files/far.txt"));
  // That trash and what is in it are guarded too.
  EXPECT_EQ(recycle({(own / "files/far.txt").string()}).message, "系统应用数据目录受保护，不能回收");
  // And the real mount table says a tmpfs is local.
  EXPECT_EQ(make_linux_storage_locator()->classify({mount / "x"}), std::vector<StorageKind>{StorageKind::kLocal});
}

TEST(RecycleStorage, MountTableKinds) {
  const std::string table =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 22 0:50 / /srv/share rw - nfs4 host:/x rw\n"
      "41 22 0:51 / /home/ann/remote rw - fuse.sshfs ann@h: rw\n"
      "42 22 8:17 / /data/my\\040disk rw shared:1 - vfat /dev/sdb1 rw\n"
      "43 22 8:33 / /media/usb rw - ext4 /dev/sdc1 rw\n"
      "44 40 0:60 / /srv/share/local rw - tmpfs none rw\n"
      "garbage line\n";
  const std::vector<MountEntry> mounts = parse_mountinfo(table);
  // Seven lines give six entries: the one that does not parse is skipped and the rest are kept.
  ASSERT_EQ(mounts.size(), 6u);
  // The mount table writes a space as the octal escape \040, which must be decoded before paths
  // can match.
  EXPECT_EQ(mounts[3].mount_point, "/data/my disk");
  // Only device 8:17 is reported removable. /media/usb is on 8:33, so its kind must come from
  // where it is mounted.
  const auto removable = [](const std::string& device) { return device == "8:17"; };
  const std::vector<std::pair<std::string, StorageKind>> cases = {
      {"/home/ann/a.txt", StorageKind::kLocal},      {"/srv/share/a", StorageKind::kNetwork},
      {"/srv/shared/a", StorageKind::kLocal},        {"/home/ann/remote/x", StorageKind::kNetwork},
      {"/data/my disk/x", StorageKind::kRemovable},  {"/media/usb/x", StorageKind::kRemovable},
      {"/srv/share/local/x", StorageKind::kLocal},
  };
  // The deepest mount decides: the tmpfs at /srv/share/local is local although the share around it
  // is a network one. Matching goes by whole names, so /srv/shared belongs to the root mount.
  for (const auto& [path, kind] : cases) EXPECT_EQ(classify_storage(mounts, path, removable), kind) << path;
  // With no mount covering the path the kind is unknown, which recycling refuses.
  EXPECT_EQ(classify_storage({}, "/x", removable), StorageKind::kUnknown);
}

TEST(RecycleSize, WalkStopsAtTheSharedLimits) {
  testing::TempDir dir("recycle-size");
  const fs::path big = dir.path() / "big";
  fs::create_directories(big / "sub");
  // Odd numbers go to sub and even ones to the top, 1250 files each, which is more than one walk
  // may count.
  for (int i = 0; i < 2500; ++i) std::ofstream(big / (i % 2 ? "sub" : "") / ("f" + std::to_string(i))) << "1234";
  // A deadline an hour away leaves the entry limit as the only thing that can stop this walk.
  const auto later = std::chrono::steady_clock::now() + std::chrono::hours(1);
  uint64_t counter = 0;
  const SizeEstimate walked = estimate_path_size(big, counter, later);
  EXPECT_TRUE(walked.is_dir);
  EXPECT_TRUE(walked.estimated);
  EXPECT_EQ(counter, 1999u);
  // Every counted entry but the one folder is a 4-byte file.
  EXPECT_EQ(walked.bytes, (1999u - 1u) * 4u);
  // The counter is shared: the next folder of the request gets nothing.
  std::ofstream(dir.path() / "small") << "12";
  // The used-up counter is passed on, so one large folder spends the allowance of the whole
  // request.
  const SizeEstimate next = estimate_path_size(big / "sub", counter, later);
  EXPECT_TRUE(next.estimated);
  EXPECT_EQ(next.bytes, 0u);
  // A plain file is never an estimate, whatever the limits.
  const SizeEstimate small = estimate_path_size(dir.path() / "small", counter, later);
  EXPECT_EQ(small.bytes, 2u);
  EXPECT_FALSE(small.estimated);
  uint64_t fresh = 0;
  // Here the counter is new and the deadline has already come, so time alone stops the walk before
  // any file is added.
  const SizeEstimate late = estimate_path_size(big, fresh, std::chrono::steady_clock::now());
  EXPECT_TRUE(late.estimated);
  EXPECT_EQ(late.bytes, 0u);
  fs::create_directories(dir.path() / "tiny");
  std::ofstream(dir.path() / "tiny/a") << "abc";
  uint64_t third = 0;
  // Neither limit is reached, so the size is exact and not marked as an estimate.
  const SizeEstimate tiny = estimate_path_size(dir.path() / "tiny", third, later);
  EXPECT_EQ(tiny.bytes, 3u);
  EXPECT_FALSE(tiny.estimated);
}

TEST_F(RecycleTrash, InspectionListsWhatTheDropHolds) {
  const fs::path a = file("a.txt", "abc");
  fs::create_directories(work_ / "folder");
  std::ofstream(work_ / "folder/b") << "12345";
  // The missing file is left out, and a repeated item is listed once under its first spelling. So
  // the home keeps its trailing slash in "path" while "name" comes without it.
  const RecycleInspection inspection = inspect_recycle_paths(
      {a.string(), (work_ / "gone").string(), home_.string() + "/", home_.string(), (work_ / "folder/").string(),
       a.string()},
      keys_);
  // The total is 3 + 0 + 5 = 8 bytes, and the one refused item marks the whole drop as blocked.
  // The ordered JSON keeps its keys in place, so this comparison checks their order too.
  EXPECT_EQ(inspection.to_json().dump(),
            nlohmann::ordered_json::parse(
                R"({"items":[{"path":")" + a.string() + R"(","name":"a.txt","isDir":false,"sizeBytes":3},)" +
                R"({"path":")" + home_.string() + R"(/","name":"home","isDir":true,"sizeBytes":0},)" +
                R"({"path":")" + (work_ / "folder/").string() + R"(","name":"folder","isDir":true,"sizeBytes":5}],)" +
                R"("totalBytes":8,"sizeEstimated":false,"hasDir":true,"blocked":true,)" +
                R"("blockReason":"不能回收当前用户主目录或其上级目录"})")
                .dump());
  EXPECT_TRUE(fs::exists(a));
}

TEST(RecycleUndo, AlwaysUnsupported) {
  // The answer takes no input: it refuses in a fixed form and sends the user to the system trash.
  EXPECT_EQ(undo_recycle_answer().dump(),
            R"({"ok":false,"code":"unsupported","message":"请直接从系统回收站还原文件","restoredCount":0})");
}

}  // namespace
}  // namespace pawvella

namespace pawvella {
namespace {

TEST(RecycleOpenTrash, TrashUriFirstThenTheFilesFolder) {
  testing::TempDir dir("recycle-open");
  const fs::path files = dir.path() / "Trash/files";
  {
    FakeProcessLauncher launcher;
    FakeFolderOpener folders;
    // Exit code 0 counts as opened, so the folder opener must stay unused. No value in the result
    // means success.
    launcher.script("xdg-open", LaunchOutcome{LaunchOutcome::Kind::kExited, 0});
    EXPECT_EQ(open_trash_view(files, launcher, folders), std::nullopt);
    ASSERT_EQ(launcher.calls().size(), 1u);
    EXPECT_EQ(launcher.calls()[0].arguments, std::vector<std::string>{"trash:///"});
    EXPECT_TRUE(folders.opened().empty());
  }
  FakeProcessLauncher launcher;
  FakeFolderOpener folders;
  // A non-zero exit code makes the files folder the second choice.
  launcher.script("xdg-open", LaunchOutcome{LaunchOutcome::Kind::kExited, 4});
  // That folder does not exist yet, so an error comes back and the folder opener is not called.
  // Once it is created, the same call succeeds.
  EXPECT_TRUE(open_trash_view(files, launcher, folders).has_value());
  EXPECT_TRUE(folders.opened().empty());
  fs::create_directories(files);
  EXPECT_EQ(open_trash_view(files, launcher, folders), std::nullopt);
  EXPECT_EQ(folders.opened(), std::vector<fs::path>{files});
}

}  // namespace
}  // namespace pawvella
