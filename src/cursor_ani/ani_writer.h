// Encodes cursor frames as animated cursor files (RIFF form "ACON") whose frames are 32-bit cursor images.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cursor_ani/cursor_frame.h"

namespace pawvella {

// Frame times are jiffies (1/60 s). Each time is clamped to 2..120.
[[nodiscard]] AniBytes encode_ani_cursor(std::span<const CursorFrame> frames, std::span<const uint32_t> frame_jifs);
// Every frame gets the same time, clamped to 2..60.
[[nodiscard]] AniBytes encode_uniform_ani_cursor(std::span<const CursorFrame> frames, uint32_t jif);
// The four-frame squash animation played after a click.
[[nodiscard]] AniBytes encode_click_bounce_cursor(const CursorFrame& frame);

// Bilinear, alpha-weighted scaling about the image centre; same size and hot-spot as the input.
CursorFrame scale_cursor_frame(const CursorFrame& frame, float sx, float sy);

// Appends one chunk: four letters, the little-endian data length, the data and a pad byte when odd.
void write_riff_chunk(std::string& out, std::string_view four_letters, std::string_view data);

// The single-image cursor file (the data of one "icon" chunk) of a frame that passed the checks.
std::string encode_cursor_icon(const CursorFrame& frame);

}  // namespace pawvella
