// The cursor pack a page sends: reading it strictly and decoding its PNG frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cursor_ani/cursor_frame.h"

namespace pawvella {

struct CursorRolePayload {
  std::string id;
  uint16_t hotspot_x = 0;
  uint16_t hotspot_y = 0;
  std::vector<std::string> frames_png_b64;
  uint32_t jif = 10;
};

struct ApplyCursorSkinPayload {
  std::string pack_name;
  uint32_t size_px = 48;
  bool mac_click_bounce = true;
  int32_t mac_offset = 14;  // accepted and not used on this platform
  std::vector<CursorRolePayload> roles;
};

// Reads the argument `payload`: an object with the exact keys (unknown keys ignored), or an array of the
// fields in order. The error text says which field is unreadable.
[[nodiscard]] std::variant<ApplyCursorSkinPayload, std::string> read_apply_cursor_skin_payload(
    const nlohmann::json& value);

// One frame string: trimmed, strict Base64, a PNG of at most 256 by 256 pixels, decoded to RGBA.
[[nodiscard]] std::variant<CursorFrame, std::string> decode_cursor_frame(std::string_view base64, uint16_t hotspot_x,
                                                                         uint16_t hotspot_y);

// Trims Unicode white space at both ends.
std::string_view trim_unicode_space(std::string_view text);
// The first `count` Unicode scalar values of UTF-8 text.
std::string first_scalars(std::string_view text, size_t count);

}  // namespace pawvella
