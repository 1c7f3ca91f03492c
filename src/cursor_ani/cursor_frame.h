// One decoded cursor image and the result type of the animated cursor codec.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace pawvella {

struct CursorFrame {
  std::vector<uint8_t> pixels;  // rows from the top, R, G, B, A per pixel, straight alpha
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t hotspot_x = 0;
  uint16_t hotspot_y = 0;
};

struct AniError {
  std::string text;
};

// Animated cursor file bytes, or the reason they could not be made.
using AniBytes = std::variant<std::string, AniError>;

inline constexpr uint32_t kMaxCursorFrameSide = 256;

}  // namespace pawvella
