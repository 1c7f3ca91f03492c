/*
 * Checks how the shelf turns clipboard content and picker answers into plain file paths. A URI
 * list is decoded first on its own. The fixture then writes real files in a temporary folder,
 * because clipboard reading drops paths that no longer exist, and feeds their URIs through fake
 * clipboard and picker objects. The caps differ by source, 64 for the clipboard and 80 for the
 * picker.
 */
#include "file_shelf/shelf_sources.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/fake/fake_shelf_facilities.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Surrounding spaces, a localhost host and percent escapes must all resolve, so %E4%B8%AD becomes
// the three UTF-8 bytes of one character. Both CRLF and bare LF end a line. The flag is true for
// the list that opens with an action line such as "copy".
TEST(UriList, DecodesLocalFilesAndSkipsCommentsAndOtherSchemes) {
  const std::string list =
      "# copied\r\nfile:///tmp/a%20b.txt\r\n  file://localhost/tmp/%E4%B8%AD.png \r\nhttps://x.org/\r\n\r\nfile:///tmp/q%22\r\n";
  EXPECT_EQ(file_paths_of_uri_list(list, false),
            (std::vector<std::string>{"/tmp/a b.txt", "/tmp/\xE4\xB8\xAD.png", "/tmp/q\""}));
  EXPECT_EQ(file_paths_of_uri_list("copy\nfile:///tmp/a\nfile:///tmp/b", true),
            (std::vector<std::string>{"/tmp/a", "/tmp/b"}));
}

class SourcesTest : public ::testing::Test {
 protected:
  std::vector<std::string> make_files(int count) {
    std::vector<std::string> uris;
    for (int i = 0; i < count; ++i) {
      const fs::path file = dir_.path() / ("f" + std::to_string(i));
      std::ofstream(file) << "x";
      uris.push_back("file://" + file.string());
    }
    return uris;
  }
  static std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
  }
  TempDir dir_;
};

TEST_F(SourcesTest, ClipboardAnswersAtMost64ExistingFiles) {
  std::vector<std::string> uris = make_files(100);
  // f3 lies inside the first 64 entries, so the result shows the order of the steps: cut to
  // f0..f63, then drop the missing file, giving 63. Filtering before the cut would let f64 move up
  // and give 64.
  fs::remove(dir_.path() / "f3");
  FakeClipboardFiles clipboard;
  clipboard.content = ClipboardFileLists{joined(uris), std::nullopt};
  const auto paths = read_clipboard_file_paths(clipboard);
  EXPECT_EQ(paths.size(), 63u) << "the first 64, less the deleted one";
  EXPECT_EQ(paths[3], (dir_.path() / "f4").string());
}

TEST_F(SourcesTest, ClipboardFallsBackToCopiedFilesAndIgnoresText) {
  const std::vector<std::string> uris = make_files(2);
  FakeClipboardFiles clipboard;
  clipboard.content = ClipboardFileLists{std::nullopt, "copy\n" + uris[0] + "\n" + uris[1]};
  EXPECT_EQ(read_clipboard_file_paths(clipboard).size(), 2u);
  clipboard.content = ClipboardFileLists{};
  EXPECT_TRUE(read_clipboard_file_paths(clipboard).empty()) << "text or an image only";
  clipboard.content.reset();
  EXPECT_TRUE(read_clipboard_file_paths(clipboard).empty()) << "not readable in time";
}

TEST_F(SourcesTest, PickerCapsAndPassesErrors) {
  FakeFilePicker picker;
  std::vector<std::string> chosen;
  for (const auto& uri : make_files(120)) chosen.push_back(uri.substr(7));
  picker.answer = chosen;
  auto picked = std::get<std::vector<std::string>>(pick_shelf_files(picker));
  EXPECT_EQ(picked.size(), 80u);
  EXPECT_EQ(picked[0], (dir_.path() / "f0").string());
  EXPECT_EQ(picker.titles, std::vector<std::string>{kPickerTitle});
  picker.answer = std::vector<std::string>{};
  EXPECT_TRUE(std::get<std::vector<std::string>>(pick_shelf_files(picker)).empty());
  picker.answer = std::string("无法创建系统文件选择框：boom");
  EXPECT_EQ(std::get<std::string>(pick_shelf_files(picker)), "无法创建系统文件选择框：boom");
}

}  // namespace
}  // namespace pawvella
