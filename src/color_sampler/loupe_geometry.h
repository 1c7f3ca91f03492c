// Where the colour sampler's magnifier panel and its parts go for a cursor on the frozen screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pawvella {

struct PixelRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

struct LoupeLayout {
  PixelRect panel;       // 148 × 182
  PixelRect source;      // up to 11 × 11 screenshot pixels around the cursor
  PixelRect zoom;        // the source stretched to 132 × 132
  PixelRect cell_outer;  // 14 × 14 frame around the sampled cell
  PixelRect cell_inner;  // 12 × 12 frame inside it
  PixelRect swatch;      // 20 × 20
  PixelRect text;        // the "#rrggbb" box
  PixelRect covered;     // the panel plus 8 px, clipped to the overlay
};

inline constexpr int kLoupeZoomCells = 11;
inline constexpr int kLoupeCellPx = 12;
inline constexpr uint32_t kLoupeFallbackColor = 0xf39c2b;

// The cursor (x, y) on an overlay of W × H pixels.
LoupeLayout compute_loupe(int32_t x, int32_t y, int32_t width, int32_t height);

// The panel area (plus 8 px) clipped to the overlay; used to find what a move repaints.
PixelRect loupe_covered(const PixelRect& panel, int32_t width, int32_t height);
PixelRect united(const PixelRect& a, const PixelRect& b);

// "#rrggbb" in lower case.
std::string color_hex(uint8_t r, uint8_t g, uint8_t b);

}  // namespace pawvella
