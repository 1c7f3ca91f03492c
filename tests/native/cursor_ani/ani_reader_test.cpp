#include "cursor_ani/ani_reader.h"

#include <gtest/gtest.h>

#include "ani_test_support.h"
#include "cursor_ani/ani_writer.h"

namespace pawvella {
namespace {

using testing::solid_frame;

std::string encode(const std::vector<CursorFrame>& frames, const std::vector<uint32_t>& jifs) {
  AniBytes result = encode_ani_cursor(frames, jifs);
  EXPECT_TRUE(std::holds_alternative<std::string>(result));
  return std::get<std::string>(result);
}

TEST(AniReader, RoundTripsFramesTimesAndHotspots) {
  CursorFrame first = solid_frame(3, 2, 0, 0, 0, 255);
  for (size_t i = 0; i < first.pixels.size(); ++i) first.pixels[i] = static_cast<uint8_t>(i * 11);
  first.hotspot_x = 2;
  first.hotspot_y = 1;
  CursorFrame second = solid_frame(256, 256, 9, 8, 7, 6);
  second.hotspot_x = 300;  // written limited to the image
  const std::string file = encode({first, second}, {7, 500});

  auto decoded = decode_ani_cursor(file);
  ASSERT_TRUE(std::holds_alternative<AniCursor>(decoded)) << std::get<AniError>(decoded).text;
  const AniCursor& cursor = std::get<AniCursor>(decoded);
  ASSERT_EQ(cursor.frames.size(), 2U);
  EXPECT_EQ(cursor.frames[0].pixels, first.pixels);
  EXPECT_EQ(cursor.frames[0].hotspot_x, 2);
  EXPECT_EQ(cursor.frames[0].hotspot_y, 1);
  EXPECT_EQ(cursor.frames[1].width, 256U);
  EXPECT_EQ(cursor.frames[1].hotspot_x, 255);
  EXPECT_EQ(cursor.frames[1].pixels, second.pixels);
  EXPECT_EQ(cursor.jifs, (std::vector<uint32_t>{7, 120}));
}

TEST(AniReader, RefusesDamagedFiles) {
  const std::string good = encode({solid_frame(2, 2, 1, 2, 3, 255)}, {10});
  auto patched = [&](size_t at, char value) {
    std::string copy = good;
    copy[at] = value;
    return copy;
  };
  struct Row {
    const char* name;
    std::string bytes;
    const char* error;
  };
  const Row rows[] = {
      {"empty", "", "not an animated cursor file"},
      {"wrong form", patched(8, 'X'), "not an animated cursor file"},
      {"truncated", good.substr(0, good.size() - 1), "animated cursor file is truncated"},
      {"no icon flag", patched(52, '\0'), "animated cursor frames are not cursor images"},
      {"sequence flag", patched(52, '\3'), "animated cursor sequence tables are not supported"},
      {"frame count", patched(24, '\2'), "animated cursor frame list does not match its header"},
      {"bit depth", patched(88 + 36, '\x18'), "unsupported cursor bit depth 24"},
      {"compressed", patched(88 + 38, '\1'), "compressed cursor bitmaps are not supported"},
      {"not a cursor", patched(88 + 2, '\1'), "icon chunk is not a cursor image"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto decoded = decode_ani_cursor(row.bytes);
    ASSERT_TRUE(std::holds_alternative<AniError>(decoded));
    EXPECT_EQ(std::get<AniError>(decoded).text, row.error);
  }
}

}  // namespace
}  // namespace pawvella
