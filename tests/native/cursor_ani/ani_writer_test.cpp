#include "cursor_ani/ani_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "ani_test_support.h"

namespace pawvella {
namespace {

using testing::solid_frame;
using testing::u16_at;
using testing::u32_at;

std::string bytes_of(const AniBytes& result) {
  if (const auto* error = std::get_if<AniError>(&result)) ADD_FAILURE() << error->text;
  const auto* bytes = std::get_if<std::string>(&result);
  return bytes ? *bytes : std::string();
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
  }
  return out;
}

// Icon offsets inside a one-frame file: "icon" chunk at 80, its data at 88.
constexpr size_t kIcon = 88;

TEST(AniWriter, OneTransparentPixelGivesTheExactFile) {
  CursorFrame frame = solid_frame(1, 1, 0, 0, 0, 0);
  frame.hotspot_x = 5;
  frame.hotspot_y = 5;
  const uint32_t jifs[] = {10};
  const std::string file = bytes_of(encode_ani_cursor(std::span(&frame, 1), jifs));
  // RIFF header, "anih", "rate", "LIST" with "fram" and one "icon": entry, bitmap header, pixel, mask.
  const std::string expected =
      "52494646" "96000000" "41434f4e"
      "616e6968" "24000000" "24000000" "01000000" "01000000" "00000000" "00000000" "00000000" "01000000"
      "0a000000" "01000000"
      "72617465" "04000000" "0a000000"
      "4c495354" "52000000" "6672616d" "69636f6e" "46000000"
      "0000" "0200" "0100" "01" "01" "00" "00" "0000" "0000" "30000000" "16000000"
      "28000000" "01000000" "02000000" "0100" "2000" "00000000" "08000000"
      "00000000" "00000000" "00000000" "00000000"
      "00000000"
      "80000000";
  EXPECT_EQ(hex(file), expected);
  EXPECT_EQ(file.size(), 158U);
}

TEST(AniWriter, LargestFrameWritesZeroSidesInTheEntry) {
  const CursorFrame frame = solid_frame(256, 256, 1, 2, 3, 255);
  const uint32_t jifs[] = {10};
  const std::string file = bytes_of(encode_ani_cursor(std::span(&frame, 1), jifs));
  EXPECT_EQ(static_cast<uint8_t>(file[kIcon + 6]), 0);
  EXPECT_EQ(static_cast<uint8_t>(file[kIcon + 7]), 0);
  EXPECT_EQ(u32_at(file, kIcon + 26), 256U);
  EXPECT_EQ(u32_at(file, kIcon + 30), 512U);
  EXPECT_EQ(u32_at(file, 84), 270398U);
  EXPECT_EQ(u32_at(file, 4), file.size() - 8);
}

TEST(AniWriter, ClampsFrameTimes) {
  struct Row {
    const char* name;
    uint32_t jif;
    uint32_t written;
    uint32_t written_uniform;
  };
  const Row rows[] = {{"zero", 0, 2, 2}, {"one", 1, 2, 2}, {"inside", 45, 45, 45},
                      {"above uniform cap", 90, 90, 60}, {"far above", 500, 120, 60}};
  const CursorFrame frame = solid_frame(1, 1, 0, 0, 0, 255);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const uint32_t jifs[] = {row.jif};
    const std::string plain = bytes_of(encode_ani_cursor(std::span(&frame, 1), jifs));
    EXPECT_EQ(u32_at(plain, 64), row.written) << "rate table";
    EXPECT_EQ(u32_at(plain, 48), row.written) << "display rate";
    const std::string uniform = bytes_of(encode_uniform_ani_cursor(std::span(&frame, 1), row.jif));
    EXPECT_EQ(u32_at(uniform, 64), row.written_uniform);
  }
}

TEST(AniWriter, MasksPixelsBelowAlphaSixteen) {
  CursorFrame frame = solid_frame(9, 2, 0, 0, 0, 16);
  frame.pixels[3] = 15;                // top row, first pixel
  frame.pixels[(9 + 8) * 4 + 3] = 0;  // bottom row, last pixel
  const uint32_t jifs[] = {10};
  const std::string file = bytes_of(encode_ani_cursor(std::span(&frame, 1), jifs));
  const size_t mask = kIcon + 62 + 4 * 9 * 2;
  // Rows run from the bottom up; each mask row is 4 bytes for 9 pixels.
  EXPECT_EQ(hex(std::string_view(file).substr(mask, 8)), "0080000080000000");
}

TEST(AniWriter, WritesPixelsBottomUpAsBgra) {
  CursorFrame frame = solid_frame(1, 2, 10, 20, 30, 255);
  frame.pixels[4] = 40;  // bottom pixel red
  const uint32_t jifs[] = {10};
  const std::string file = bytes_of(encode_ani_cursor(std::span(&frame, 1), jifs));
  EXPECT_EQ(hex(std::string_view(file).substr(kIcon + 62, 8)), "1e1428ff1e140aff");
}

TEST(AniWriter, PadsOddChunksOutsideTheirLength) {
  std::string out;
  write_riff_chunk(out, "abcd", "xyz");
  EXPECT_EQ(out, std::string("abcd\x03\0\0\0xyz\0", 12));
}

TEST(AniWriter, RefusesBadInput) {
  const CursorFrame good = solid_frame(2, 2, 0, 0, 0, 255);
  CursorFrame short_pixels = good;
  short_pixels.pixels.pop_back();
  struct Row {
    const char* name;
    std::vector<CursorFrame> frames;
    std::vector<uint32_t> jifs;
    const char* error;
  };
  const Row rows[] = {
      {"no frames", {}, {}, "cannot encode empty animated cursor"},
      {"times differ", {good, good}, {10}, "frame_jifs length mismatch: expected 2, got 1"},
      {"too wide", {solid_frame(257, 1, 0, 0, 0, 0)}, {10}, "invalid cursor frame dimensions: 257x1"},
      {"empty frame", {CursorFrame{}}, {10}, "invalid cursor frame dimensions: 0x0"},
      {"short buffer", {short_pixels}, {10}, "RGBA buffer length mismatch: expected 16, got 15"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AniBytes result = encode_ani_cursor(row.frames, row.jifs);
    ASSERT_TRUE(std::holds_alternative<AniError>(result));
    EXPECT_EQ(std::get<AniError>(result).text, row.error);
  }
  const AniBytes uniform = encode_uniform_ani_cursor({}, 10);
  ASSERT_TRUE(std::holds_alternative<AniError>(uniform));
  EXPECT_EQ(std::get<AniError>(uniform).text, "cannot encode empty animated cursor");
}

TEST(ScaleCursorFrame, UnitFactorsKeepPixelsAndClearTransparentColour) {
  CursorFrame frame = solid_frame(3, 3, 200, 100, 50, 255);
  frame.pixels[4 * 4 + 0] = 99;  // centre pixel fully transparent but coloured
  frame.pixels[4 * 4 + 3] = 0;
  frame.hotspot_x = 2;
  const CursorFrame scaled = scale_cursor_frame(frame, 1.0F, 1.0F);
  CursorFrame expected = frame;
  for (int c = 0; c < 4; ++c) expected.pixels[4 * 4 + static_cast<size_t>(c)] = 0;
  EXPECT_EQ(scaled.pixels, expected.pixels);
  EXPECT_EQ(scaled.hotspot_x, 2);
}

TEST(ScaleCursorFrame, ShrinkingLeavesBorderTransparent) {
  const CursorFrame frame = solid_frame(4, 4, 255, 0, 0, 255);
  const CursorFrame scaled = scale_cursor_frame(frame, 0.5F, 0.5F);
  EXPECT_EQ(scaled.pixels[3], 0) << "corner source lies outside";
  const size_t centre = (1 * 4 + 1) * 4;
  EXPECT_EQ(scaled.pixels[centre], 255);
  EXPECT_EQ(scaled.pixels[centre + 3], 255);
}

TEST(ScaleCursorFrame, TinyFactorReturnsACopy) {
  const CursorFrame frame = solid_frame(2, 2, 1, 2, 3, 4);
  EXPECT_EQ(scale_cursor_frame(frame, 0.01F, 1.0F).pixels, frame.pixels);
}

TEST(ClickBounce, FourFramesWithTheSquashTimes) {
  CursorFrame frame = solid_frame(8, 8, 0, 0, 0, 255);
  frame.hotspot_x = 3;
  frame.hotspot_y = 4;
  const std::string file = bytes_of(encode_click_bounce_cursor(frame));
  EXPECT_EQ(u32_at(file, 24), 4U) << "frames";
  EXPECT_EQ(u32_at(file, 48), 2U) << "display rate";
  const uint32_t times[] = {2, 3, 2, 60};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(file, 64 + 4 * i), times[i]);
  // "LIST" at 80, "fram", then the first "icon" chunk whose data starts at 100.
  EXPECT_EQ(u16_at(file, 100 + 10), 3U) << "first icon keeps the hot-spot";
  EXPECT_EQ(u16_at(file, 100 + 12), 4U);
}

}  // namespace
}  // namespace pawvella
