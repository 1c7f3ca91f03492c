/*
 * Measures the pet window against its monitor's work area and gives the page overhangs, edge
 * distances and size, divided by the window's scale and rounded to tenths. The query and the
 * emitter each take a fresh geometry reading and pass it through the same computation, which
 * touches no shared state. Where the geometry can't be used, the query answers the defaults and
 * the emitter sends nothing.
 */
#include "window_ctl/viewport_insets.h"

#include <algorithm>
#include <cmath>

namespace pawvella {

nlohmann::ordered_json to_json(const PetViewportInsets& i) {
  return {{"clipLeft", i.clip_left}, {"clipRight", i.clip_right}, {"clipTop", i.clip_top},
          {"clipBottom", i.clip_bottom}, {"winW", i.win_w}, {"winH", i.win_h},
          {"distLeft", i.dist_left}, {"distRight", i.dist_right}, {"nearLeft", i.near_left},
          {"nearRight", i.near_right}};
}

PetViewportInsets compute_pet_viewport_insets(const PetGeometry& g) {
  const PetViewportInsets defaults;
  if (!g.exists || g.minimised || !g.rect) return defaults;
  // A non-finite scale counts as 1 and a smaller one than 0.5 is raised to 0.5, so the divisions
  // below never meet zero.
  const double s = std::max(std::isfinite(g.scale) ? g.scale : 1.0, 0.5);
  const ScreenRect& r = *g.rect;
  const int64_t x = r.left, y = r.top, w = r.width(), h = r.height();
  if (w <= 63 || h <= 63 || x < kParkedCoordinate || y < kParkedCoordinate) return defaults;
  PetViewportInsets out;
  // Without a monitor only the size can be measured; clips stay 0 and distances stay 9999, which
  // reads as far from both edges.
  if (!g.monitor) {
    out.win_w = round_tenth(static_cast<double>(w) / s);
    out.win_h = round_tenth(static_cast<double>(h) / s);
    return out;
  }
  const ScreenRect& area = g.monitor->work.empty() ? g.monitor->bounds : g.monitor->work;
  const double f = s > 0.25 ? s : 1.0;
  const auto r10 = [f](int64_t v) { return std::round(10.0 * static_cast<double>(v) / f) / 10.0; };
  const int64_t ax = area.left, ay = area.top, aw = area.width(), ah = area.height();
  // With x = -30, a work area starting at 0 and scale 1.5, clip_left is 20 and dist_left is -20:
  // clips stop at zero, distances go negative.
  out.clip_left = r10(std::max<int64_t>(ax - x, 0));
  out.clip_right = r10(std::max<int64_t>(x + w - (ax + aw), 0));
  out.clip_top = r10(std::max<int64_t>(ay - y, 0));
  out.clip_bottom = r10(std::max<int64_t>(y + h - (ay + ah), 0));
  out.win_w = r10(w);
  out.win_h = r10(h);
  out.dist_left = r10(x - ax);
  out.dist_right = r10(ax + aw - (x + w));
  // Compared before rounding, and an overhanging edge counts as near. At scale 1.5 a gap of 24
  // pixels is near (16), one of 25 is not.
  out.near_left = static_cast<double>(x - ax) / f <= 16;
  out.near_right = static_cast<double>(ax + aw - (x + w)) / f <= 16;
  return out;
}

PetViewportInsets pet_viewport_insets(WindowCtlHost& host, WindowSystem& windows) {
  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) return {};
  return compute_pet_viewport_insets(read_window_geometry(windows, pet));
}

void emit_pet_viewport_insets(WindowCtlHost& host, WindowSystem& windows) {
  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) return;
  const PetGeometry g = read_window_geometry(windows, pet);
  if (!g.exists || g.minimised || !g.rect || !usable_rect(*g.rect)) return;
  host.emit("pet-viewport-insets", to_json(compute_pet_viewport_insets(g)));
}

}  // namespace pawvella
