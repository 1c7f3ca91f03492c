// The keyboard package (".pavokb"): community (v2, unsigned) and market (v3, signed) desk keyboards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

// Two images of full size still fit: 524288 bytes become 699052 Base64 characters, the pair
// 1398104, and encoding the payload again makes about 1864139, which leaves some 233000 for the
// rest.
inline constexpr size_t kMaxKeyboardFileBytes = 2'097'152;
// Counted on the decoded image, not on its Base64 text.
inline constexpr size_t kMaxAcrylicBytes = 524'288;
// Applies to width and height separately: 512 passes, 513 does not.
inline constexpr uint32_t kMaxAcrylicPixels = 512;
inline constexpr const char* kKeyboardFormatTag = "pawvella-keyboard";

struct AcrylicImage {
  const char* key;
  const char* label;
};
// The position here is the index into KeyboardPayload::images, so both arrays must keep the same
// length and order. The key is the member name in the assets object; the label opens the error
// texts.
inline constexpr std::array<AcrylicImage, 2> kAcrylicImages = {{
    {"leftAcrylicPngB64", "左前角亚克力立牌"},
    {"rightAcrylicPngB64", "右前角亚克力立牌"},
}};

struct KeyboardPayload {
  uint32_t v = 0;
  std::string id;
  uint32_t keyboard_version = 1;
  std::string name;
  std::string author;
  std::string description;
  int64_t created_at = 0;
  std::optional<std::string> marketplace_id;
  std::optional<std::string> author_user_id;
  bool allow_remix = false;
  nlohmann::json appearance;
  std::array<std::optional<std::string>, 2> images;  // in the order of kAcrylicImages
};

struct ParsedKeyboardPackage {
  // The envelope's version, 2 or 3 once parsing has succeeded.
  uint32_t schema_version = 0;
  KeyboardPayload payload;
  std::optional<std::string> owner_account_id;  // the envelope's owner record (market copies on disk)
};

std::variant<ParsedKeyboardPackage, std::string> parse_keyboard_package(std::string_view file,
                                                                        std::string_view public_key_hex);
std::optional<std::string> verify_keyboard_signature(std::string_view public_key_hex, std::string_view payload_b64,
                                                     std::string_view sig_b64);
std::optional<std::string> check_acrylic_png(std::string_view text, std::string_view label);
bool is_valid_keyboard_id(std::string_view text);

}  // namespace pawvella
