// Reads animated cursor files of the form the writer makes: 32-bit cursor images, no sequence table.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "cursor_ani/cursor_frame.h"

namespace pawvella {

struct AniCursor {
  std::vector<CursorFrame> frames;  // in display order, each with its own hot-spot
  std::vector<uint32_t> jifs;       // one time per frame in jiffies (1/60 s)
};

inline constexpr size_t kMaxAniFrames = 64;

// The frames, or an error text naming what is wrong. Other bit depths, compressed images, sequence tables
// and files with more than kMaxAniFrames frames are refused.
[[nodiscard]] std::variant<AniCursor, AniError> decode_ani_cursor(std::string_view bytes);

}  // namespace pawvella
