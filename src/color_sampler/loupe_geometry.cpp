#include "color_sampler/loupe_geometry.h"

#include <algorithm>
#include <cstdio>

namespace pawvella {
namespace {

constexpr int32_t kPanelW = 148, kPanelH = 182;

}  // namespace

PixelRect loupe_covered(const PixelRect& panel, int32_t width, int32_t height) {
  const int32_t left = std::max(0, panel.x - 8), top = std::max(0, panel.y - 8);
  const int32_t right = std::min(width, panel.x + panel.width + 8), bottom = std::min(height, panel.y + panel.height + 8);
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

PixelRect united(const PixelRect& a, const PixelRect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int32_t right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

LoupeLayout compute_loupe(int32_t x, int32_t y, int32_t width, int32_t height) {
  LoupeLayout l;
  int32_t left = x + 182 > width ? x - 170 : x + 22;
  int32_t top = y + 216 > height ? y - 204 : y + 22;
  left = std::clamp(left, 12, std::max(12, width - 160));
  top = std::clamp(top, 12, std::max(12, height - 194));
  l.panel = {left, top, kPanelW, kPanelH};
  const int32_t sw = std::min(kLoupeZoomCells, std::max(0, width));
  const int32_t sh = std::min(kLoupeZoomCells, std::max(0, height));
  const int32_t sx = std::clamp(x - 5, 0, std::max(0, width - sw));
  const int32_t sy = std::clamp(y - 5, 0, std::max(0, height - sh));
  l.source = {sx, sy, sw, sh};
  l.zoom = {left + 8, top + 8, kLoupeZoomCells * kLoupeCellPx, kLoupeZoomCells * kLoupeCellPx};
  const int32_t c = std::clamp(x - sx, 0, 10), r = std::clamp(y - sy, 0, 10);
  l.cell_outer = {left + 7 + kLoupeCellPx * c, top + 7 + kLoupeCellPx * r, 14, 14};
  l.cell_inner = {left + 8 + kLoupeCellPx * c, top + 8 + kLoupeCellPx * r, 12, 12};
  l.swatch = {left + 10, top + 150, 20, 20};
  l.text = {left + 38, top + 148, 102, 24};
  l.covered = loupe_covered(l.panel, width, height);
  return l;
}

std::string color_hex(uint8_t r, uint8_t g, uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

}  // namespace pawvella
