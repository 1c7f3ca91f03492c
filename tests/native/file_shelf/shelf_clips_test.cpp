/*
 * Drives the clipboard image store from its single parsing steps up to the whole store call. The
 * first tests run extension clean-up, base64 decoding and the signature check on tables of inputs.
 * The ClipStoreTest cases then send text through store_clipboard_image into a temporary folder and
 * look at the files left there. Names and trimming both depend on the time in the request, so the
 * fixture holds one fixed now_ and files are aged against it.
 */
#include "file_shelf/shelf_clips.h"

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "file_recycle/recycle_guard.h"
#include "file_shelf/shelf_store.h"
#include "support/temp_dir.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// sodium_base64_encoded_len counts the closing NUL that sodium_bin2base64 writes, so pop_back
// removes it: 12 bytes give a length of 17 and a text of 16 characters.
std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();
  return out;
}
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "data";

std::vector<fs::path> clips_in(const fs::path& folder) {
  std::vector<fs::path> out;
  if (!fs::exists(folder)) return out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path());
  return out;
}

// Leaves the access time alone and sets the modification time in whole seconds. The dropped
// fraction can make a file up to a second older than asked.
void write_aged(const fs::path& path, std::chrono::system_clock::time_point now, std::chrono::seconds age) {
  std::ofstream(path) << "old";
  const auto when = std::chrono::duration_cast<std::chrono::seconds>((now - age).time_since_epoch()).count();
  struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ClipExtension, NormalisesTheAcceptedThree) {
  const std::pair<const char*, std::optional<std::string>> rows[] = {
      {".PNG", "png"}, {" ..jpeg ", "jpg"}, {"JPG", "jpg"}, {"WebP", "webp"}, {"gif", std::nullopt}, {"", std::nullopt}};
  for (const auto& [ext, want] : rows) EXPECT_EQ(clip_extension(ext), want) << ext;
}

TEST(DecodeClipData, IsStrictAndChecksSizes) {
  struct Row {
    const char* name;
    std::string data;
    std::optional<std::string> error;
  };
  const std::string png = b64(kPng);
  // QR== carries 12 bits for one byte: eight make 0x41 and the last four are 0001, refused because
  // they are not zero. The missing-padding row cuts the encoding of 13 bytes from 20 characters to
  // 18.
  const Row rows[] = {
      {"data URL", "data:image/png;base64," + png, std::nullopt},
      {"line break", png.substr(0, 4) + "\n" + png.substr(4), clip_text::kUndecodable},
      {"missing padding", b64(kPng + "!").substr(0, b64(kPng + "!").find('=')), clip_text::kUndecodable},
      {"stray bits", "QR==", clip_text::kUndecodable},
      {"empty after comma", "data:image/png;base64,", clip_text::kEmpty},
      {"blank", "   ", clip_text::kEmpty},
      {"too long", std::string(kClipBase64MaxChars + 1, 'A'), clip_text::kTooLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto decoded = decode_clip_data(row.data);
    if (row.error) {
      ASSERT_EQ(decoded.index(), 1u);
      EXPECT_EQ(std::get<1>(decoded), *row.error);
    } else {
      ASSERT_EQ(decoded.index(), 0u);
      EXPECT_EQ(std::get<0>(decoded), kPng);
    }
  }
}

TEST(DecodeClipData, AcceptsExactly12MiB) {
  std::string bytes(kClipMaxBytes, 'x');
  EXPECT_EQ(decode_clip_data(b64(bytes)).index(), 0u);
  bytes.push_back('x');
  // The answer is kBadSize rather than kTooLong, so the character limit has to admit this text and
  // leave the refusal to the decoded length.
  auto over = decode_clip_data(b64(bytes));
  ASSERT_EQ(over.index(), 1u);
  EXPECT_EQ(std::get<1>(over), clip_text::kBadSize);
}

TEST(ClipSignature, TakesTheFourFormats) {
  // A prefix must be complete: two JPEG bytes are too few, and RIFF1234WEB stops one byte before
  // the WEBP mark ends. The four bytes after RIFF may hold anything, but the mark behind them
  // decides, so WAVE fails.
  const std::pair<std::string, bool> rows[] = {
      {"\x89PNG", true},           {"\xFF\xD8\xFF", true},  {"\xFF\xD8", false},        {"GIF89a", true},
      {"GIF87a!", true},           {"GIF88a", false},       {"RIFF1234WEBP", true},     {"RIFF1234WEB", false},
      {"RIFF1234WAVE", false},     {"BM", false}};
  for (const auto& [bytes, ok] : rows) EXPECT_EQ(has_image_signature(bytes), ok) << bytes;
}

// Stores made in one test share the same millisecond because now_ does not move, which leaves the
// counter in the name to keep them apart. Tests fill referenced_ before calling store to protect
// clips from trimming.
class ClipStoreTest : public ::testing::Test {
 protected:
  std::variant<ShelfPathInfo, std::string> store(std::string_view data, std::string_view ext) {
    ClipStoreRequest request{dir_.path(), data, ext, referenced_, now_};
    return store_clipboard_image(request);
  }
  fs::path folder() const { return dir_.path() / kShelfClipFolder; }

  TempDir dir_;
  std::set<std::string> referenced_;
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

TEST_F(ClipStoreTest, StoresUnderTheRequestedExtensionWithDistinctNames) {
  const std::string gif = b64("GIF89a....");
  auto first = store(gif, ".PNG");
  auto second = store(gif, "png");
  ASSERT_EQ(first.index(), 0u);
  ASSERT_EQ(second.index(), 0u);
  const ShelfPathInfo& a = std::get<0>(first);
  EXPECT_EQ(a.ext, "png");
  EXPECT_TRUE(a.exists);
  EXPECT_EQ(a.size_bytes, 10u);
  EXPECT_EQ(fs::path(a.path).parent_path(), folder());
  EXPECT_TRUE(a.name.starts_with("clip_"));
  EXPECT_NE(a.path, std::get<0>(second).path) << "the counter differs within one millisecond";
  struct stat st {};
  ASSERT_EQ(::stat(a.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto jpeg = store(b64("\xFF\xD8\xFF"), "jpeg");
  ASSERT_EQ(jpeg.index(), 0u);
  EXPECT_EQ(std::get<0>(jpeg).ext, "jpg");
}

TEST_F(ClipStoreTest, RefusalsLeaveTheDiskUntouched) {
  struct Row {
    const char* name;
    std::string data;
    const char* ext;
    const char* error;
  };
  // The oversized row is filled with 0x89 bytes, which match no signature either; kBadSize
  // therefore shows that the size is tested before the format. The folder must still be absent
  // after a refusal, so it may be created only once the input has passed.
  const Row rows[] = {
      {"gif extension", b64("GIF89a...."), "gif", clip_text::kBadExt},
      {"unknown bytes", b64("hello world!"), "png", clip_text::kBadFormat},
      {"line break", "iVBO\nRw==", "png", clip_text::kUndecodable},
      {"twelve MiB and one", b64(std::string(kClipMaxBytes + 1, '\x89')), "png", clip_text::kBadSize},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto answer = store(row.data, row.ext);
    ASSERT_EQ(answer.index(), 1u);
    EXPECT_EQ(std::get<1>(answer), row.error);
    EXPECT_FALSE(fs::exists(folder()));
  }
  ClipStoreRequest no_folder{std::nullopt, b64(kPng), "png", {}, now_};
  EXPECT_EQ(std::get<1>(store_clipboard_image(no_folder)), clip_text::kNoDataDir);
}

TEST_F(ClipStoreTest, TakenNameGetsTheSuffix) {
  // Counter values are process-wide: take one, then block every name of the next value.
  auto probe = store(b64(kPng), "png");
  ASSERT_EQ(probe.index(), 0u);
  const std::string name = std::get<0>(probe).name;  // clip_<ms>_<n>.png
  const size_t cut = name.rfind('_');
  // stoull stops at the dot, so a name ending in _7.png yields 7 and the next store will try 8.
  const uint64_t next = std::stoull(name.substr(cut + 1)) + 1;
  const uint64_t ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now_.time_since_epoch()).count();
  std::ofstream(folder() / ("clip_" + std::to_string(ms) + "_" + std::to_string(next) + ".png")) << "leftover";
  auto answer = store(b64(kPng), "png");
  ASSERT_EQ(answer.index(), 0u);
  EXPECT_EQ(std::get<0>(answer).name, "clip_" + std::to_string(ms) + "_" + std::to_string(next) + "_1.png");
}

TEST_F(ClipStoreTest, TrimLeavesFiftyKeepingYoungAndReferencedClips) {
  fs::create_directories(folder());
  // Ages run from 1000 s for file 0 down to 941 s for file 59. The store makes 61 files, so 11
  // must go; file 0 is referenced and skipped, which makes files 1 to 11 the oldest candidates.
  for (int i = 0; i < 60; ++i)
    write_aged(folder() / ("clip_old_" + std::to_string(i) + ".png"), now_, std::chrono::seconds(1000 - i));
  referenced_.insert(normalize_path_separators((folder() / "clip_old_0.png").string()));
  ASSERT_EQ(store(b64(kPng), "png").index(), 0u);
  EXPECT_EQ(clips_in(folder()).size(), 50u);
  EXPECT_TRUE(fs::exists(folder() / "clip_old_0.png")) << "referenced";
  EXPECT_FALSE(fs::exists(folder() / "clip_old_1.png")) << "oldest unreferenced";
  EXPECT_TRUE(fs::exists(folder() / "clip_old_59.png"));
}

TEST_F(ClipStoreTest, TrimDeletesOnlyOldClips) {
  fs::create_directories(folder());
  // 55 young, 5 old and the new clip make 61. Reaching 50 would take 11 deletions, but just the
  // five aged 61 s may go, so 56 stay: a clip's youth outranks the limit.
  for (int i = 0; i < 55; ++i) write_aged(folder() / ("clip_young_" + std::to_string(i) + ".png"), now_, std::chrono::seconds(5));
  for (int i = 0; i < 5; ++i) write_aged(folder() / ("clip_old_" + std::to_string(i) + ".png"), now_, std::chrono::seconds(61));
  ASSERT_EQ(store(b64(kPng), "png").index(), 0u);
  EXPECT_EQ(clips_in(folder()).size(), 56u);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(fs::exists(folder() / ("clip_old_" + std::to_string(i) + ".png")));
}

}  // namespace
}  // namespace pawvella
