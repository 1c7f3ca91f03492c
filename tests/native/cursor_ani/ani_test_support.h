// Small frames and byte helpers for the animated cursor tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cursor_ani/cursor_frame.h"

namespace pawvella::testing {

inline CursorFrame solid_frame(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  CursorFrame frame;
  frame.width = w;
  frame.height = h;
  for (uint32_t i = 0; i < w * h; ++i) frame.pixels.insert(frame.pixels.end(), {r, g, b, a});
  return frame;
}

inline uint32_t u32_at(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return value;
}

inline uint32_t u16_at(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

}  // namespace pawvella::testing
