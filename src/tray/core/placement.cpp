/*
 * Works out where the pet's companion windows go and how large they are, from rectangles, work
 * areas and scales alone; no window is touched and no state is kept. The shop and minigame
 * functions scale their margins with layout_unit, while the quick-menu ones take inset and spacing
 * ready-made in pixels. Positions are computed in 64 bits and, where a work area is known, held
 * inside it before being narrowed. If a window is larger than its area, the upper bound is raised
 * to the lower one, so its top-left corner stays in view. An empty optional means the window stays
 * as it is.
 */
#include "tray/core/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pawvella {
namespace {

constexpr double kBaseW = 450.0;
constexpr double kBaseH = 310.0;

// The range checks come first because converting a NaN or an out-of-range double to int32_t is
// undefined behaviour. What remains is truncated towards zero, so callers round beforehand.
int32_t saturate(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
int32_t clamp_i(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(clamp64(v, lo, hi)); }

// The shrink factor that fits W0 × H0 into A × B (1 when it fits).
double shrink_factor(double w0, double h0, double a, double b) {
  if (!(w0 > a || h0 > b)) return 1.0;
  const double by_h = b / h0;
  double c = std::isnan(by_h) ? a / w0 : std::min(a / w0, by_h);
  // The smaller ratio wins so that both sides fit: 900 × 620 into 800 × 600 gives min(0.889,
  // 0.968) = 0.889. The floor of 0.1 keeps a window from vanishing on a tiny area, where it may
  // then stick out.
  return std::clamp(c, 0.1, 1.0);
}

// Signed: 0..10 against 15..20 gives -5, a gap of 5. Callers must test or clamp each axis before
// multiplying, since two negative lengths would make a positive area.
int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return std::min(a1, b1) - std::max(a0, b0); }

}  // namespace

int32_t round_saturate(double value) { return saturate(std::round(value)); }

double layout_unit(double scale) { return std::isfinite(scale) && scale > 0.25 ? scale : 1.0; }

std::optional<IntPos> compute_shop_dodge_position(const PhysRect& shop, const PhysRect& pet, const WorkArea& area) {
  const double u = layout_unit(area.scale);
  const int64_t gap = round_saturate(16 * u);
  const int64_t m = round_saturate(14 * u);
  if (shop.w <= 0 || shop.h <= 0 || pet.w <= 0 || pet.h <= 0 || area.w <= 0 || area.h <= 0) return std::nullopt;
  const int64_t sx = shop.x, sy = shop.y, sw = shop.w, sh = shop.h;
  const int64_t px = pet.x, py = pet.y, pw = pet.w, ph = pet.h;
  const int64_t ax = area.x, ay = area.y, aw = area.w, ah = area.h;
  // The test is strict, so a shop exactly one gap away is left alone. With a gap of 16 and a pet
  // at x 100, 200 wide, the right-hand spot is 316, and a shop already there does not move again.
  if (!(sx < px + pw + gap && sy < py + ph + gap && px < sx + sw + gap && py < sy + sh + gap)) return std::nullopt;
  const int64_t min_x = ax + m, max_x = std::max(min_x, ax + aw - sw - m);
  const int64_t min_y = ay + m, max_y = std::max(min_y, ay + ah - sh - m);
  const int64_t left = clamp64(px - gap - sw, min_x, max_x);
  const int64_t right = clamp64(px + pw + gap, min_x, max_x);
  // The vertical overlap is taken at the shop's present y, because the dodge is sideways; y
  // changes only to bring the shop inside the margins.
  const int64_t vo = overlap(sy, sy + sh, py, py + ph);
  auto remaining = [&](int64_t c) {
    const int64_t ho = overlap(c, c + sw, px, px + pw);
    return ho <= 0 || vo <= 0 ? int64_t{0} : ho * vo;
  };
  // Clamping can push a candidate back over the pet when that side is too narrow, so the side that
  // covers less of the pet wins.
  const int64_t ov_left = remaining(left), ov_right = remaining(right);
  int64_t x;
  if (ov_left != ov_right) {
    x = ov_left < ov_right ? left : right;
  } else {
    // With equal cover, usually none, the side with more free room is taken, and a tie goes left.
    const int64_t left_room = px - gap - min_x;
    const int64_t right_room = ax + aw - (px + pw + gap) - m;
    x = left_room < right_room ? right : left;
  }
  const int64_t y = clamp64(sy, min_y, max_y);
  // Shifts of 4 px or less on both axes count as no move, so small differences do not nudge the
  // window.
  if (std::llabs(x - sx) > 4 || std::llabs(y - sy) > 4) return IntPos{static_cast<int32_t>(x), static_cast<int32_t>(y)};
  return std::nullopt;
}

nlohmann::ordered_json MinigameOverlayLayout::to_json() const {
  return {{"x", x}, {"y", y}, {"logicalW", logical_w}, {"logicalH", logical_h}, {"side", "inplace"}};
}

MinigameOverlayLayout minigame_window_size(const PhysRect& pet, const WorkArea& area, double scale) {
  const double s = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
  const double r = layout_unit(area.scale);
  const int64_t m = round_saturate(14 * r);
  double a = static_cast<double>(area.w) - 2.0 * static_cast<double>(m);
  double b = static_cast<double>(area.h) - 2.0 * static_cast<double>(m);
  // Keeps the available size positive when the margins eat up the whole area; shrink_factor then
  // falls to its floor.
  if (a < 2) a = 1;
  if (b < 2) b = 1;
  const double c = shrink_factor(s * kBaseW * r, s * kBaseH * r, a, b);
  // The logical size is rounded first and the physical one derived from it, so the two agree: 450
  // × 310 at a layout unit of 1.5 becomes 675 × 465.
  const int64_t lh = std::max<int64_t>(1, round_saturate(s * kBaseH * c));
  const int64_t ph = std::max<int64_t>(1, round_saturate(r * static_cast<double>(lh)));
  const int64_t lw = std::max<int64_t>(1, round_saturate(s * kBaseW * c));
  const int64_t pw = std::max<int64_t>(1, round_saturate(r * static_cast<double>(lw)));
  // Centred on the pet horizontally and, below, aligned with its bottom edge, before both are held
  // inside the margins.
  const int64_t x0 = round_saturate(pet.x + pet.w / 2.0 - static_cast<double>(pw) / 2.0);
  const int64_t lo_x = area.x + m, hi_x = std::max(lo_x, int64_t{area.x} + area.w - m - pw);
  const int64_t y0 = int64_t{pet.y} + pet.h - ph;
  const int64_t lo_y = area.y + m, hi_y = std::max(lo_y, int64_t{area.y} + area.h - m - ph);
  MinigameOverlayLayout layout;
  layout.x = clamp_i(x0, lo_x, hi_x);
  layout.y = clamp_i(y0, lo_y, hi_y);
  layout.logical_w = static_cast<double>(lw);
  layout.logical_h = static_cast<double>(lh);
  return layout;
}

std::optional<MinigameResize> plan_minigame_resize(const PhysRect& window, const std::optional<WorkArea>& area,
                                                  double window_scale, double scale, bool anchor_top_left) {
  const double s = std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1.0;
  // The work area's scale takes precedence; the window's own scale serves only when no area is
  // known. In that case nothing is shrunk and the position is kept.
  const double t = layout_unit(area ? area->scale : window_scale);
  const int64_t m = round_saturate(14 * t);
  double c = 1.0;
  if (area) {
    const double a = std::max(1.0, static_cast<double>(area->w) - 2.0 * static_cast<double>(m));
    const double b = std::max(1.0, static_cast<double>(area->h) - 2.0 * static_cast<double>(m));
    c = shrink_factor(s * kBaseW * t, s * kBaseH * t, a, b);
  }
  const int64_t lw = round_saturate(s * kBaseW * c), lh = round_saturate(s * kBaseH * c);
  const int64_t big_w = std::max<int64_t>(1, round_saturate(static_cast<double>(std::max<int64_t>(lw, 1)) * t));
  const int64_t big_h = std::max<int64_t>(1, round_saturate(static_cast<double>(std::max<int64_t>(lh, 1)) * t));
  if (std::llabs(window.w - big_w) <= 2 && std::llabs(window.h - big_h) <= 2) return std::nullopt;
  int64_t x = window.x, y = window.y;
  if (area) {
    if (!anchor_top_left) {
      // A window in the right half keeps its right edge. On a 1920 px area, x 1200 and width 450
      // put the centre at 1425, so growing to 675 moves x to 975. The next line treats the bottom
      // edge alike.
      if (!(window.x + window.w / 2.0 < area->x + area->w / 2.0)) x = int64_t{window.x} + window.w - big_w;
      if (!(window.y + window.h / 2.0 < area->y + area->h / 2.0)) y = int64_t{window.y} + window.h - big_h;
    }
    const int64_t lo_x = area->x + m, lo_y = area->y + m;
    x = clamp64(x, lo_x, std::max(lo_x, int64_t{area->x} + area->w - m - big_w));
    y = clamp64(y, lo_y, std::max(lo_y, int64_t{area->y} + area->h - m - big_h));
  }
  return MinigameResize{static_cast<int32_t>(big_w), static_cast<int32_t>(big_h),
                        IntPos{static_cast<int32_t>(x), static_cast<int32_t>(y)}};
}

double normalize_minigame_scale(double scale) {
  if (!std::isfinite(scale)) return 1.0;
  // Twentieths are the 0.05 steps: 1.13 becomes 22.6, rounds to 23 and gives 1.15.
  return std::round(std::clamp(scale, 0.5, 2.0) * 20.0) / 20.0;
}

uint32_t scale_to_milli(double normalized) {
  const double milli = std::round(normalized * 1000.0);
  // Written as a negation so that NaN also ends up as 0 and never reaches the cast.
  if (!(milli > 0)) return 0;
  return milli >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(milli);
}

BoxRect quick_menu_anchor_box(double pet_x, double pet_y, double pet_w, double pet_h,
                              const std::vector<FractionRect>& hit_rects, const BoxRect& work) {
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  for (const FractionRect& r : hit_rects) {
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h) || r.w <= 0 || r.h <= 0)
      continue;
    // Rectangles are fractions of the pet window; parts outside it are cut off, and one that lies
    // wholly outside is skipped by the check below.
    const double l = std::clamp(r.x, 0.0, 1.0), rr = std::clamp(r.x + r.w, 0.0, 1.0);
    const double t = std::clamp(r.y, 0.0, 1.0), b = std::clamp(r.y + r.h, 0.0, 1.0);
    if (!(rr > l) || !(b > t)) continue;
    if (!any) {
      min_x = l, min_y = t, max_x = rr, max_y = b;
      any = true;
    } else {
      min_x = std::min(min_x, l), min_y = std::min(min_y, t), max_x = std::max(max_x, rr), max_y = std::max(max_y, b);
    }
  }
  // Without a usable hit rectangle, a fixed inner part of the pet window stands in.
  if (!any || !(max_x > min_x) || !(max_y > min_y)) min_x = 0.14, max_x = 0.86, min_y = 0.12, max_y = 0.92;
  const double w = pet_w < 2 ? 1 : pet_w, h = pet_h < 2 ? 1 : pet_h;
  BoxRect box;
  // Near edges round down and far edges up, so the box never cuts into the hit area: 0.14 to 0.86
  // of 420 px at x 100 gives 158 to 462. The far edges are clamped from the near ones, so the box
  // cannot turn inside out.
  box.left = clamp_i(saturate(pet_x + std::floor(min_x * w)), work.left, work.right);
  box.top = clamp_i(saturate(pet_y + std::floor(min_y * h)), work.top, work.bottom);
  box.right = clamp_i(saturate(pet_x + std::ceil(max_x * w)), box.left, std::max(box.left, work.right));
  box.bottom = clamp_i(saturate(pet_y + std::ceil(max_y * h)), box.top, std::max(box.top, work.bottom));
  return box;
}

SideChoice choose_quick_menu_side(const BoxRect& a, int32_t w, int32_t h, const BoxRect& work, int32_t i, int32_t g) {
  const int64_t max_x = std::max<int64_t>(work.left, int64_t{work.right} - w);
  const int64_t max_y = std::max<int64_t>(work.top, int64_t{work.bottom} - h);
  const int64_t centred_y = clamp64((int64_t{a.top} + a.bottom) / 2 - h / 2, work.top, max_y);
  const int64_t centred_x = clamp64((int64_t{a.left} + a.right) / 2 - w / 2, work.left, max_x);
  // Order of preference: left, right, above, below. The window reaches into the box by the inset
  // and is pushed out by the spacing: box left 800, width 336, inset 10 and spacing 12 give x 462.
  const int64_t cand[4][2] = {
      {int64_t{a.left} + i - w - g, centred_y},
      {int64_t{a.right} + g - i, centred_y},
      {centred_x, int64_t{a.top} + i - h - g},
      {centred_x, int64_t{a.bottom} + g - i},
  };
  for (uint8_t side = 0; side < 4; ++side) {
    // Only the outward axis needs testing, as the centred one is already clamped.
    const bool fits = side < 2 ? (work.left <= cand[side][0] && cand[side][0] <= max_x)
                               : (work.top <= cand[side][1] && cand[side][1] <= max_y);
    if (fits) return {IntPos{static_cast<int32_t>(cand[side][0]), static_cast<int32_t>(cand[side][1])}, side};
  }
  SideChoice best;
  int64_t best_area = -1;
  for (const auto& c : cand) {
    const int64_t x = clamp64(c[0], work.left, max_x), y = clamp64(c[1], work.top, max_y);
    const int64_t ow = std::max<int64_t>(0, overlap(x + i, x + w - i, a.left, a.right));
    const int64_t oh = std::max<int64_t>(0, overlap(y + i, y + h - i, a.top, a.bottom));
    const int64_t area = ow * oh;
    if (best_area < 0 || area < best_area) {
      best_area = area;
      // Nothing fits, so the clamped candidate covering least of the box wins, the earlier one on
      // a tie. Side 4 records this: a later resize then matches no side and starts from the
      // current position.
      best = {IntPos{static_cast<int32_t>(x), static_cast<int32_t>(y)}, 4};
    }
  }
  return best;
}

double quick_menu_height_limit(int32_t work_height, double scale) {
  const double s = std::isfinite(scale) && scale >= 0.5 ? scale : 1.0;
  // Physical height becomes logical: 600 px at scale 1.5 is 400, less 24 leaves 376.
  return std::clamp(std::max(0.0, static_cast<double>(work_height)) / s - 24.0, 220.0, 680.0);
}

double quick_menu_height(double requested, double limit) {
  const double h = std::isfinite(requested) ? requested : 438.0;
  // The limit is raised to 140 because std::clamp is undefined when its upper bound lies below the
  // lower.
  return std::clamp(h, 140.0, std::max(140.0, limit));
}

IntPos quick_menu_resized_position(const std::optional<QuickMenuSpot>& spot, const std::optional<BoxRect>& work,
                                   IntPos current, int32_t w, int32_t h) {
  int64_t x = current.x, y = current.y;
  std::optional<BoxRect> area = work;
  if (spot) {
    area = spot->work;
    const BoxRect& a = spot->anchor;
    // Only the axis pointing away from the pet is recomputed, the other keeps its current value.
    // Left and above depend on the new size, so the edge facing the pet stays put while the window
    // grows outwards.
    switch (spot->side) {
      case 0: x = int64_t{a.left} + spot->inset - w - spot->spacing; break;
      case 1: x = int64_t{a.right} + spot->spacing - spot->inset; break;
      case 2: y = int64_t{a.top} + spot->inset - h - spot->spacing; break;
      case 3: y = int64_t{a.bottom} + spot->spacing - spot->inset; break;
      default: break;
    }
  }
  if (area) {
    x = clamp64(x, area->left, std::max<int64_t>(area->left, int64_t{area->right} - w));
    y = clamp64(y, area->top, std::max<int64_t>(area->top, int64_t{area->bottom} - h));
  }
  return IntPos{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

}  // namespace pawvella
