/*
 * Covers the steps from a page's JSON to pixels: reading the pack payload, decoding one Base64 PNG
 * frame, and trimming and cutting text by Unicode characters. The reader and the decoder both
 * return a variant that holds either the result or an error string, so the tests check which
 * alternative is held before they get the value. Bad input is made by changing one thing in
 * otherwise good input, which ties each refusal to a single cause.
 */
#include "cursor_skin/cursor_pack.h"

#include <gtest/gtest.h>

#include "cursor_skin_test_support.h"

namespace pawvella {
namespace {

using nlohmann::json;
using testing::base64_of;
using testing::png_of;

// Leaves out jif so that its default shows. The frame text is valid Base64 but no PNG, which is
// enough here because reading a payload does not decode its frames.
json role_json() { return {{"id", "pointer"}, {"hotspotX", 1}, {"hotspotY", 2}, {"framesPngB64", {"QQ=="}}}; }

TEST(CursorPayload, ReadsObjectsWithDefaults) {
  json value = {{"packName", "Cat"}, {"roles", {role_json()}}, {"unknown", true}};
  auto read = read_apply_cursor_skin_payload(value);
  ASSERT_TRUE(std::holds_alternative<ApplyCursorSkinPayload>(read)) << std::get<std::string>(read);
  const auto& payload = std::get<ApplyCursorSkinPayload>(read);
  EXPECT_EQ(payload.pack_name, "Cat");
  EXPECT_EQ(payload.size_px, 48U);
  EXPECT_TRUE(payload.mac_click_bounce);
  EXPECT_EQ(payload.mac_offset, 14);
  ASSERT_EQ(payload.roles.size(), 1U);
  EXPECT_EQ(payload.roles[0].jif, 10U);
  EXPECT_EQ(payload.roles[0].hotspot_y, 2);
}

TEST(CursorPayload, ReadsTheArrayForm) {
  // The array form goes by position: name, size, bounce, offset, roles, and within a role id,
  // hotspotX, hotspotY, frames, jif.
  json value = json::array({"Cat", 64, false, -3, {json::array({"text", 4, 5, {"QQ=="}, 7})}});
  auto read = read_apply_cursor_skin_payload(value);
  ASSERT_TRUE(std::holds_alternative<ApplyCursorSkinPayload>(read)) << std::get<std::string>(read);
  const auto& payload = std::get<ApplyCursorSkinPayload>(read);
  EXPECT_EQ(payload.size_px, 64U);
  EXPECT_FALSE(payload.mac_click_bounce);
  EXPECT_EQ(payload.mac_offset, -3);
  EXPECT_EQ(payload.roles[0].id, "text");
  EXPECT_EQ(payload.roles[0].jif, 7U);
}

TEST(CursorPayload, RefusesUnreadableFields) {
  struct Row {
    const char* name;
    const char* key;  // in the role when prefixed with "role."
    json value;
  };
  // The numeric limits are tried one step past the end: 4294967296 is 2^32, 2147483648 is 2^31 and
  // 65536 is 2^16. A null value means that the field is removed, not that it is sent as null.
  const Row rows[] = {
      {"name missing", "packName", nullptr},     {"name number", "packName", 3},
      {"size negative", "sizePx", -1},           {"size fraction", "sizePx", 48.5},
      {"size too big", "sizePx", 4294967296ULL}, {"bounce text", "macClickBounce", "yes"},
      {"offset too big", "macOffset", 2147483648LL}, {"roles missing", "roles", nullptr},
      {"hotspot negative", "role.hotspotX", -1}, {"hotspot too big", "role.hotspotY", 65536},
      {"hotspot fraction", "role.hotspotX", 1.5}, {"jif negative", "role.jif", -10},
      {"id missing", "role.id", nullptr},        {"frame not text", "role.framesPngB64", {1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    json value = {{"packName", "Cat"}, {"roles", {role_json()}}};
    const std::string key = row.key;
    // Must be a reference into value, or the edit would be lost. For "role.jif" the target is the
    // first role and the field is "jif".
    json& target = key.rfind("role.", 0) == 0 ? value["roles"][0] : value;
    const std::string field = key.rfind("role.", 0) == 0 ? key.substr(5) : key;
    if (row.value.is_null()) {
      target.erase(field);
    } else {
      target[field] = row.value;
    }
    EXPECT_TRUE(std::holds_alternative<std::string>(read_apply_cursor_skin_payload(value)));
  }
}

TEST(CursorFrameDecode, DecodesAPngToRgba) {
  // The white space around the text is dropped. 3 x 2 pixels at 4 bytes give 24 bytes, and red
  // stays 200 beside alpha 128, so colours are not premultiplied. The hot-spot is passed through
  // even though 7 lies outside a frame 3 pixels wide.
  auto frame = decode_cursor_frame("  " + base64_of(png_of(3, 2, 128)) + "\n", 7, 8);
  ASSERT_TRUE(std::holds_alternative<CursorFrame>(frame)) << std::get<std::string>(frame);
  const CursorFrame& decoded = std::get<CursorFrame>(frame);
  EXPECT_EQ(decoded.width, 3U);
  EXPECT_EQ(decoded.height, 2U);
  EXPECT_EQ(decoded.hotspot_x, 7);
  ASSERT_EQ(decoded.pixels.size(), 24U);
  EXPECT_EQ(decoded.pixels[0], 200);
  EXPECT_EQ(decoded.pixels[3], 128);
}

TEST(CursorFrameDecode, RefusesBadFrames) {
  std::string png = png_of(4, 4);
  std::string no_ihdr = png;
  // The chunk type follows the 8-byte signature and the 4-byte chunk length, hence offset 12.
  no_ihdr.replace(12, 4, "IHDX");
  std::string broken = png;
  // The closing IEND chunk takes the last 12 bytes, so these 8 are the end of the image data and
  // its CRC. The header stays intact, which lets the frame get as far as the decoder.
  broken.replace(broken.size() - 20, 8, "xxxxxxxx");  // image data and CRC damaged
  // 262145 bytes encode to 87382 * 4 = 349528 characters, which still passes the text length
  // check, so it is the byte limit that refuses this frame.
  std::string huge = png + std::string(262'145 - png.size(), '\0');
  struct Row {
    const char* name;
    std::string text;
    std::string error_prefix;
  };
  const Row rows[] = {
      {"white space only", " \t\u00a0\n", "cursor frame base64 length out of bounds: 0"},
      {"too long", std::string(349'531, 'A'), "cursor frame base64 length out of bounds: 349531"},
      {"not base64", "***=", "invalid frame base64: "},
      {"no padding", "QQ", "invalid frame base64: "},
      {"loose bits", "QR==", "invalid frame base64: "},
      {"inner space", "QU JD", "invalid frame base64: "},
      {"url alphabet", "-_-_", "invalid frame base64: "},
      {"too large", base64_of(huge), "cursor frame PNG size out of bounds: 262145"},
      {"short", base64_of(png.substr(0, 23)), "cursor frame is not a valid PNG"},
      {"no signature", base64_of("x" + png.substr(1)), "cursor frame is not a valid PNG"},
      {"no header chunk", base64_of(no_ihdr), "cursor frame missing valid PNG IHDR chunk"},
      {"too wide", base64_of(png_of(300, 10)), "cursor frame PNG dimensions out of bounds: 300x10"},
      {"broken data", base64_of(broken), "failed to decode cursor PNG frame: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto frame = decode_cursor_frame(row.text, 0, 0);
    ASSERT_TRUE(std::holds_alternative<std::string>(frame));
    EXPECT_EQ(std::get<std::string>(frame).substr(0, row.error_prefix.size()), row.error_prefix);
  }
}

TEST(CursorPackName, TrimsAndCutsByScalarValues) {
  EXPECT_EQ(trim_unicode_space("\u3000 a b \u00a0\t"), "a b");
  // Each of these characters takes three bytes in UTF-8, so a cut counted in bytes would split the
  // first one.
  EXPECT_EQ(first_scalars("猫猫猫", 2), "猫猫");
  EXPECT_EQ(first_scalars("ab", 5), "ab");
}

}  // namespace
}  // namespace pawvella
