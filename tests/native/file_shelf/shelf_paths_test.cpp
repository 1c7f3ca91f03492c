/*
 * Covers what the shelf does with paths and links handed to it: naming an extension, collecting
 * metadata, checking a web link and showing an item in the file manager. Metadata tests use real
 * files in a temporary folder, with missing paths answered by records rather than errors. The
 * reveal tests use fakes for the file manager and the folder opener, so they can make either one
 * fail and see which is tried next.
 */
#include "file_shelf/shelf_paths.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/fake/fake_folder_opener.h"
#include "platform/fake/fake_shelf_facilities.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The stream closes on return, so the bytes are on disk before a test measures the file.
void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(ShelfPathExt, FollowsTheNameRule) {
  struct Row {
    const char* name;
    const char* path;
    bool is_dir;
    const char* ext;
  };
  // Being a folder is decided before the name is looked at, so photos.v2 gives dir. Lower-casing
  // touches ASCII letters alone: the two-byte character before PNG stays as it is. An extension
  // that is not valid UTF-8 counts as none.
  const Row rows[] = {
      {"folder", "/x/photos.v2", true, "dir"},
      {"last dot only", "/x/archive.TAR.GZ", false, "gz"},
      {"leading dot is no extension", "/x/.bashrc", false, ""},
      {"dotted dotfile", "/x/archive.gitignore", false, "gitignore"},
      {"cut to ten", "/x/a.abcdefghijklmn", false, "abcdefghij"},
      {"no dot", "/x/Makefile", false, ""},
      {"trailing dot", "/x/a.", false, ""},
      {"not UTF-8", "/x/a.\xff\xfe", false, ""},
      {"non-ASCII kept", "/x/a.\xC3\x84PNG", false, "\xC3\x84png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shelf_path_ext(row.path, row.is_dir), row.ext);
  }
}

TEST(InspectPaths, PathsAsGivenDedupeAndMissingPathsAnswerEmptyRecords) {
  // Repeats are found by exact text. The trailing space therefore makes a separate record, while
  // the fifth entry equals the first and is dropped.
  const auto records = inspect_paths({"/tmp/x/a.txt", "/tmp/x/A.txt", "   ", "/tmp/x/a.txt ", "/tmp/x/a.txt"});
  ASSERT_EQ(records.size(), 3u) << "blank and repeated paths dropped; case and spaces make other files";
  EXPECT_EQ(records[0].to_json().dump(),
            R"({"path":"/tmp/x/a.txt","name":"a.txt","ext":"txt","isDir":false,"sizeBytes":0,"modifiedMs":0,"exists":false})");
  EXPECT_EQ(records[1].path, "/tmp/x/A.txt");
  EXPECT_EQ(records[2].path, "/tmp/x/a.txt ");
}

TEST(InspectPaths, ReportsFilesFoldersAndDanglingLinks) {
  TempDir dir;
  write_file(dir.path() / "report.PDF", "12345");
  fs::create_directory(dir.path() / "docs");
  write_file(dir.path() / "docs" / "a", "abc");
  write_file(dir.path() / "docs" / "b", "defg");
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  // The modification time carries 250,000,000 ns, which must survive as the last 250 of the
  // millisecond value; the access time is left alone.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 250'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path() / "report.PDF").c_str(), times, 0), 0);

  const auto records = inspect_paths(
      {(dir.path() / "report.PDF").string(), (dir.path() / "docs").string(), (dir.path() / "dangling").string()});
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].ext, "pdf");
  EXPECT_EQ(records[0].size_bytes, 5u);
  EXPECT_EQ(records[0].modified_ms, 1'700'000'000'250u);
  EXPECT_TRUE(records[1].is_dir);
  EXPECT_EQ(records[1].ext, "dir");
  // A folder's size is the sum of the files in it, here 3 + 4 bytes.
  EXPECT_EQ(records[1].size_bytes, 7u);
  EXPECT_TRUE(records[2].exists) << "a dangling link's own metadata is readable";
  EXPECT_FALSE(records[2].is_dir);
}

TEST(InspectPaths, LooksAtTheFirst160EntriesOnly) {
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i) paths.push_back("/nowhere/file-" + std::to_string(i));
  // The cut to 160 comes before blanks are removed, so indexes 0 to 159 are looked at and 159
  // records remain. Filtering first would let file-160 in.
  paths[5] = "";  // blanks use up places too
  const auto records = inspect_paths(paths);
  EXPECT_EQ(records.size(), 159u);
  EXPECT_EQ(records.back().path, "/nowhere/file-159");
}

TEST(ValidateShelfUrl, AcceptsWebLinksAndNamesEachRefusal) {
  struct Row {
    std::string name;
    std::string url;
    bool ok;
    std::string text;
  };
  // The scheme takes 8 bytes, so 2040 more reach the limit of 2048 exactly. Outer spaces,
  // including the ideographic one, are trimmed; a text with nothing left gets the length message.
  // For an accepted link, text holds the trimmed URL with its letter case kept.
  const std::vector<Row> rows = {
      {"plain", " https://example.com/a?b=1 ", true, "https://example.com/a?b=1"},
      {"upper-case scheme kept", "HTTP://Example.com", true, "HTTP://Example.com"},
      {"2048 bytes", "https://" + std::string(2040, 'a'), true, "https://" + std::string(2040, 'a')},
      {"2049 bytes", "https://" + std::string(2041, 'a'), false, shelf_text::kUrlLength},
      {"blank", " \u3000", false, shelf_text::kUrlLength},
      {"inner space", "https://a.com/x y", false, shelf_text::kUrlSpace},
      {"inner ideographic space", "https://a.com/x\u3000y", false, shelf_text::kUrlSpace},
      {"control", "https://a.com/\x7f", false, shelf_text::kUrlSpace},
      {"ftp", "ftp://a.com", false, shelf_text::kUrlScheme},
      {"nothing after scheme", "https://", false, shelf_text::kUrlHost},
      {"slash after scheme", "https:///x", false, shelf_text::kUrlHost},
      {"quotes pass this check", "https://a.com/\"'<>`", true, "https://a.com/\"'<>`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const UrlCheck check = validate_shelf_url(row.url);
    EXPECT_EQ(check.ok, row.ok);
    EXPECT_EQ(check.text, row.text);
  }
}

TEST(RevealInFileManager, SendsTheExactUrlAndFallsBackToTheParentFolder) {
  TempDir dir;
  const fs::path item = dir.path() / "say \"hi\" now.txt";
  write_file(item, "x");
  FakeFileManagerReveal manager;
  FakeFolderOpener folders;

  EXPECT_EQ(reveal_in_file_manager(item.string(), manager, folders), std::nullopt);
  ASSERT_EQ(manager.shown.size(), 1u);
  // Spaces and quotes are percent-encoded while slashes stay. The folder part is compared
  // unescaped, so the check relies on a temporary path without characters that need encoding.
  EXPECT_EQ(manager.shown[0], "file://" + dir.path().string() + "/say%20%22hi%22%20now.txt");
  EXPECT_TRUE(folders.opened().empty());

  // The failure stays set for the rest of the test. Falling back to the parent folder counts as
  // success, so the caller hears of a problem only when the opener fails too, and then gets the
  // opener's reason.
  manager.failure = "no file manager";
  EXPECT_EQ(reveal_in_file_manager(item.string(), manager, folders), std::nullopt);
  ASSERT_EQ(folders.opened().size(), 1u);
  EXPECT_EQ(folders.opened()[0], dir.path());

  folders.fail_with("xdg-open missing");
  EXPECT_EQ(reveal_in_file_manager(item.string(), manager, folders),
            std::string(shelf_text::kRevealFailed) + "xdg-open missing");
}

TEST(RevealInFileManager, DeletedItemStartsNothing) {
  FakeFileManagerReveal manager;
  FakeFolderOpener folders;
  // Existence is tested before either helper is used, so a deleted item does not open its parent
  // folder instead.
  EXPECT_EQ(reveal_in_file_manager("/nowhere/gone.txt", manager, folders), std::string(shelf_text::kGone));
  EXPECT_TRUE(manager.shown.empty());
  EXPECT_TRUE(folders.opened().empty());
}

}  // namespace
}  // namespace pawvella
