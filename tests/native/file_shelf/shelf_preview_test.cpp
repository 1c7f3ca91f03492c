/*
 * Exercises the preview of a shelf item from file type to finished JSON, along with folder
 * listing, BMP encoding, thumbnail requests and opening with the default application. A preview
 * tries a text snippet or a folder listing where the item suits it and otherwise asks
 * ThumbnailRequests for a picture, which travels as a BMP data URL. Fakes stand in for the
 * thumbnail source and the process launcher; their call counts show when no work may be started.
 * Files, links and pipes are real ones in temporary folders.
 */
#include "file_shelf/shelf_preview.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fake/fake_process_launcher.h"
#include "platform/fake/fake_shelf_facilities.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}
// Lines end in CRLF so that the snippet tests can check that the carriage returns are removed.
std::string lines_of(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The test keeps its own pointer to the source it hands to thumbnails_, so it can set failures and
// read call counts after a preview. source_ has to be declared first because thumbnails_ is built
// from it.
class PreviewTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeThumbnailer> source_ = std::make_shared<FakeThumbnailer>();
  ThumbnailRequests thumbnails_{source_};
  TempDir dir_;
  nlohmann::ordered_json preview(const std::string& name) { return preview_path((dir_.path() / name).string(), thumbnails_); }
};

TEST_F(PreviewTest, TextSnippetsCountUpToFifteenLines) {
  write_file(dir_.path() / "14.txt", lines_of(14));
  write_file(dir_.path() / "20.md", lines_of(20));
  write_file(dir_.path() / "empty.log", "");
  write_file(dir_.path() / "report.TXT", "a\nb");
  write_file(dir_.path() / "archive.gitignore", "node_modules\n");
  struct Row {
    const char* file;
    uint64_t count;
    bool truncated;
    std::string first;
  };
  // Reading stops at the fifteenth line, which is counted and sets the truncated flag but is not
  // shown: the 20-line file reports 15 while its snippet holds 14. A last line without a newline
  // still counts, so "a\nb" has two.
  const Row rows[] = {{"14.txt", 14, false, "line 1"}, {"20.md", 15, true, "line 1"}, {"empty.log", 0, false, ""},
                      {"report.TXT", 2, false, "a"},   {"archive.gitignore", 1, false, "node_modules"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const auto out = preview(row.file);
    EXPECT_EQ(out["kind"], "text");
    EXPECT_EQ(out["textLineCount"], row.count);
    EXPECT_EQ(out["textTruncated"], row.truncated);
    const std::string snippet = out["textSnippet"];
    EXPECT_EQ(snippet.substr(0, snippet.find('\n')), row.first);
    EXPECT_EQ(snippet.find('\r'), std::string::npos);
    EXPECT_TRUE(out["dataUrl"].is_null());
  }
  std::string joined;
  for (int i = 1; i <= 14; ++i) joined += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  EXPECT_EQ(preview("20.md")["textSnippet"], joined);
  EXPECT_EQ(source_->calls.load(), 0);
}

TEST_F(PreviewTest, LongLineIsCutAt4096BytesWithAReplacementCharacter) {
  // The cut at 4096 keeps 4095 letters and the first byte of the three-byte character. That broken
  // piece becomes U+FFFD, which keeps the snippet valid UTF-8 for the JSON.
  std::string text(4095, 'a');
  text += "\xE4\xB8\xAD";  // a three-byte character across the cut
  text += std::string(900, 'b');
  write_file(dir_.path() / "long.txt", text);
  const auto out = preview("long.txt");
  EXPECT_EQ(out["textSnippet"], std::string(4095, 'a') + "\xEF\xBF\xBD");
  EXPECT_EQ(out["textTruncated"], true);
  EXPECT_EQ(out["textLineCount"], 1);
}

TEST_F(PreviewTest, NulFifoAndUnknownFilesAreBinaryWithTheirThumbnailSize) {
  // The length is given because the string holds a NUL, and that NUL makes a .txt file binary. The
  // name .gitignore has no extension, so unlike archive.gitignore it is not read as text.
  write_file(dir_.path() / "nul.txt", std::string("ab\0cd", 5));
  ASSERT_EQ(::mkfifo((dir_.path() / "pipe.txt").c_str(), 0600), 0);
  write_file(dir_.path() / ".gitignore", "x");
  for (const char* name : {"nul.txt", "pipe.txt", ".gitignore"}) {
    SCOPED_TRACE(name);
    const auto out = preview(name);  // a FIFO must not block the reader
    EXPECT_EQ(out["kind"], "binary");
    EXPECT_TRUE(out["textSnippet"].is_null());
    EXPECT_EQ(source_->last_size.load(), 128);
    EXPECT_TRUE(out["dataUrl"].get<std::string>().starts_with("data:image/bmp;base64,"));
  }
}

TEST_F(PreviewTest, VisualFilesAskFor256AndFailedThumbnailsAreBinary) {
  write_file(dir_.path() / "photo.png", "not really");
  auto out = preview("photo.png");
  EXPECT_EQ(out["kind"], "visual");
  EXPECT_EQ(source_->last_size.load(), 256) << "320 clamped to 256";
  source_->fails = true;
  out = preview("photo.png");
  EXPECT_EQ(out["kind"], "binary");
  EXPECT_TRUE(out["dataUrl"].is_null());
  // The two calls are one for each preview, so a failed thumbnail ends the attempt.
  EXPECT_EQ(source_->calls.load(), 2) << "no second attempt at a smaller size";
}

TEST_F(PreviewTest, MissingAndFoldersAndLinks) {
  auto out = preview("gone.txt");
  // The record of a missing item keeps its path and name but leaves ext empty, although the name
  // ends in .txt. The whole text is compared, which fixes the key order as well.
  EXPECT_EQ(out.dump(), R"({"kind":"missing","path":")" + (dir_.path() / "gone.txt").string() +
                            R"(","name":"gone.txt","ext":"","isDir":false,"sizeBytes":0,"modifiedMs":0,"dataUrl":null,)"
                            R"("textSnippet":null,"textLineCount":null,"textTruncated":false,"dirTotalCount":null,)"
                            R"("dirPreviewEntries":[]})");
  fs::create_directory(dir_.path() / "docs");
  // Eight files of two bytes give a size of 16 and a total of 8, while the preview carries just
  // the first six entries.
  for (int i = 0; i < 8; ++i) write_file(dir_.path() / "docs" / ("f" + std::to_string(i)), "12");
  out = preview("docs");
  EXPECT_EQ(out["kind"], "dir");
  EXPECT_EQ(out["ext"], "dir");
  EXPECT_EQ(out["sizeBytes"], 16);
  EXPECT_EQ(out["dirTotalCount"], 8);
  ASSERT_EQ(out["dirPreviewEntries"].size(), 6u);
  EXPECT_EQ(out["dirPreviewEntries"][0].dump(),
            R"({"path":")" + (dir_.path() / "docs" / "f0").string() + R"(","name":"f0","ext":"","isDir":false,"sizeBytes":2})");
  // The preview describes the link itself, so it is not a folder there, whereas
  // list_directory_entries follows the same link and lists its target.
  fs::create_directory_symlink(dir_.path() / "docs", dir_.path() / "link");
  out = preview("link");
  EXPECT_EQ(out["isDir"], false);
  EXPECT_NE(out["kind"], "dir");
  auto listing = list_directory_entries((dir_.path() / "link").string());
  ASSERT_EQ(listing.index(), 0u) << "a link to a folder lists as that folder";
  EXPECT_EQ(std::get<0>(listing).total_count, 8u);
}

TEST(ListDirectory, SkipsSystemFilesSortsFoldersFirstAndCaps) {
  TempDir dir;
  // The first four names are system files and are left out of the total too. That leaves b.txt,
  // A.txt and c, plus the folder and the link made below: five entries, with zeta first because it
  // is a folder.
  for (const char* name : {"desktop.ini", "Thumbs.db", ".DS_Store", "._x", "b.txt", "A.txt", "c"}) write_file(dir.path() / name, "x");
  fs::create_directory(dir.path() / "zeta");
  fs::create_symlink(dir.path() / "zeta", dir.path() / "alink");
  auto listing = std::get<0>(list_directory_entries(dir.path().string()));
  EXPECT_EQ(listing.total_count, 5u);
  std::vector<std::string> names;
  for (const auto& entry : listing.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"zeta", "A.txt", "alink", "b.txt", "c"}));
  EXPECT_EQ(listing.entries[0].ext, "dir");
  // A folder inside a listing reports size 0; its contents are not added up as they are in a
  // preview of the folder itself.
  EXPECT_EQ(listing.entries[0].size_bytes, 0u);
  EXPECT_FALSE(listing.entries[2].is_dir) << "links are entries, not folders";
  EXPECT_EQ(listing.to_json().begin().key(), "dirPath");

  EXPECT_EQ(std::get<1>(list_directory_entries((dir.path() / "nope").string())), preview_text::kNoDir);
  EXPECT_EQ(std::get<1>(list_directory_entries((dir.path() / "c").string())), preview_text::kNotDir);
}

TEST(ListDirectory, FiveThousandEntriesCountTo1000AndSendTheSortedFirst200Of400) {
  TempDir dir;
  // Adding 10000 gives the numbers equal length, so name order matches number order. The file
  // system may return entries in any order, so the test checks that the 200 are sorted and not
  // which ones they are.
  for (int i = 0; i < 5000; ++i) write_file(dir.path() / ("f" + std::to_string(10000 + i)), "");
  const auto listing = std::get<0>(list_directory_entries(dir.path().string()));
  EXPECT_EQ(listing.total_count, 1000u);
  EXPECT_TRUE(listing.truncated);
  EXPECT_EQ(listing.entries.size(), 200u);
  EXPECT_TRUE(std::is_sorted(listing.entries.begin(), listing.entries.end(),
                             [](const auto& a, const auto& b) { return a.name < b.name; }));
}

TEST(BmpEncoding, ThreeByTwoImageIsPaddedBottomUpBgr) {
  RgbImage image;
  image.width = 3;
  image.height = 2;
  // top row: red, green, blue; bottom row: white, black, grey
  image.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  const std::string bmp = *encode_bmp(image);
  // Three pixels take 9 bytes and are padded to 12, so two rows make 24 and the file 78 bytes.
  // Colours are stored blue first, which turns the red pixel into 0, 0, 255.
  const unsigned char expected[] = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,               // file header: 54 + 24
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,  // info header
      24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0,  // bottom row first, padded to 12
      0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0};
  ASSERT_EQ(bmp.size(), sizeof(expected));
  EXPECT_EQ(bmp, std::string(reinterpret_cast<const char*>(expected), sizeof(expected)));
  // Qk1O is the base64 form of B, M and 78, the first three bytes of the file.
  EXPECT_TRUE(bmp_data_url(image)->starts_with("data:image/bmp;base64,Qk1O"));
}

TEST(BmpEncoding, RefusesEmptyAndOversizedPictures) {
  RgbImage empty;
  EXPECT_EQ(encode_bmp(empty), std::nullopt);
  RgbImage wide;
  wide.width = 1000;
  wide.height = 700;  // 3000 × 700 = 2,100,000 pixel bytes > 2 MiB
  wide.rgb.assign(1000 * 700 * 3, 0);
  EXPECT_EQ(encode_bmp(wide), std::nullopt);
  // 3000 × 699 is 2,097,000 bytes, just under 2 MiB (2,097,152). The buffer still holds 700 rows,
  // so pixel data longer than the picture needs is accepted.
  wide.height = 699;
  EXPECT_NE(encode_bmp(wide), std::nullopt);
}

TEST(ThumbnailSize, ClampsAndDefaults) {
  EXPECT_EQ(thumbnail_size_of(std::nullopt), 96);
  EXPECT_EQ(thumbnail_size_of(10), 32);
  EXPECT_EQ(thumbnail_size_of(1000), 256);
  EXPECT_EQ(thumbnail_size_of(128), 128);
}

// A caller gives up after 20 ms while its thread works on for 400 ms. The limit of four counts
// running threads and not waiting callers, so slow pictures cannot pile up threads. The checks
// after the joins depend on those threads still being busy.
TEST(ThumbnailRequests, SlowPicturesTimeOutAndAtMostFourThreadsRun) {
  auto slow = std::make_shared<FakeThumbnailer>();
  slow->delay = std::chrono::milliseconds(400);
  ThumbnailRequests requests(slow, std::chrono::milliseconds(20));
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) callers.emplace_back([&] { EXPECT_EQ(requests.request("/x.png", 64), std::nullopt); });
  for (auto& t : callers) t.join();
  EXPECT_EQ(requests.running(), 4) << "the timed-out threads still run";
  EXPECT_EQ(requests.request("/x.png", 64), std::nullopt);
  EXPECT_EQ(slow->calls.load(), 4) << "a fifth request starts no thread";
  while (requests.running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A wait of 2000 ms outlasts the 400 ms delay, so the same slow source now delivers its picture.
  ThumbnailRequests patient(slow, std::chrono::milliseconds(2000));
  EXPECT_NE(patient.request("/x.png", 64), std::nullopt);
}

TEST(QuickLook, RefusesGoneExecutableAndDesktopEntriesAndOpensTheRest) {
  TempDir dir;
  FakeProcessLauncher launcher;
  // Exit code 0 from xdg-open is what makes the last call in this test a success.
  launcher.script("xdg-open", {LaunchOutcome::Kind::kExited, 0});
  write_file(dir.path() / "notes.txt", "x");
  write_file(dir.path() / "run.sh", "#!/bin/sh");
  ::chmod((dir.path() / "run.sh").c_str(), 0755);
  // This file has no execute bit, so it is refused for its extension, whatever the letter case.
  // The empty call list shows that refusals come before anything is launched.
  write_file(dir.path() / "app.Desktop", "[Desktop Entry]");
  EXPECT_EQ(open_with_default_app((dir.path() / "gone").string(), launcher), std::string(shelf_text::kGone));
  EXPECT_EQ(open_with_default_app((dir.path() / "run.sh").string(), launcher), std::string(preview_text::kOpenFailed));
  EXPECT_EQ(open_with_default_app((dir.path() / "app.Desktop").string(), launcher),
            std::string(preview_text::kOpenFailed));
  EXPECT_TRUE(launcher.calls().empty());
  EXPECT_EQ(open_with_default_app((dir.path() / "notes.txt").string(), launcher), std::nullopt);
  ASSERT_EQ(launcher.calls().size(), 1u);
  // The path is handed over as one file URL argument and not as a plain path.
  EXPECT_EQ(launcher.calls()[0].arguments, std::vector<std::string>{"file://" + (dir.path() / "notes.txt").string()});
}

}  // namespace
}  // namespace pawvella
