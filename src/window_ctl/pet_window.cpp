/*
 * Measures the pet window and decides which monitor it belongs to, using plain rectangle
 * arithmetic over the monitor list. read_window_geometry takes a fresh reading through the
 * caller's window system; capture_pet_window_rect passes such a reading to
 * remember_pet_window_rect, which filters it and stores it in the shared state. Parked, minimised
 * or tiny rectangles leave the earlier record standing.
 */
#include "window_ctl/pet_window.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace pawvella {
namespace {

// Length shared by two spans, 0 when they only touch: 0..100 and 100..200 share nothing.
int64_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0)); }

// Right and bottom edges lie outside the rectangle, hence the + 1: for a span of 0..1920, x = 1919
// is at distance 0 and x = 1920 at distance 1.
int64_t distance_sq(const ScreenRect& r, int64_t x, int64_t y) {
  const int64_t dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
  const int64_t dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

}  // namespace

std::optional<MonitorInfo> monitor_of_rect(const std::vector<MonitorInfo>& monitors, const ScreenRect& rect) {
  if (monitors.empty()) return std::nullopt;
  const MonitorInfo* best = nullptr;
  int64_t best_area = 0;
  for (const MonitorInfo& m : monitors) {
    const int64_t area = overlap(rect.left, rect.right, m.bounds.left, m.bounds.right) *
                         overlap(rect.top, rect.bottom, m.bounds.top, m.bounds.bottom);
    // The strict comparison keeps the earlier monitor on a tie and leaves `best` null when nothing
    // overlaps.
    if (area > best_area) best = &m, best_area = area;
  }
  if (best) return *best;
  // No overlap, so the monitor nearest the rectangle's centre wins; widening to 64 bits first
  // keeps the sum from overflowing.
  const int64_t cx = (int64_t{rect.left} + rect.right) / 2, cy = (int64_t{rect.top} + rect.bottom) / 2;
  best = &monitors.front();
  for (const MonitorInfo& m : monitors)
    if (distance_sq(m.bounds, cx, cy) < distance_sq(best->bounds, cx, cy)) best = &m;
  return *best;
}

const MonitorInfo* monitor_at_point(const std::vector<MonitorInfo>& monitors, ScreenPoint point) {
  for (const MonitorInfo& m : monitors)
    if (m.bounds.contains(point)) return &m;
  return monitors.empty() ? nullptr : &monitors.front();
}

const MonitorInfo* primary_monitor(const std::vector<MonitorInfo>& monitors) {
  for (const MonitorInfo& m : monitors)
    if (m.primary) return &m;
  return monitors.empty() ? nullptr : &monitors.front();
}

PetGeometry read_window_geometry(WindowSystem& windows, NativeWindow window) {
  PetGeometry g;
  const auto facts = windows.facts(window);
  if (!facts) return g;
  g.exists = true;
  g.minimised = facts->minimised;
  g.visible = facts->viewable;
  g.rect = facts->rect;
  if (g.rect) {
    g.monitor = monitor_of_rect(windows.monitors(), *g.rect);
    // An unusable monitor scale leaves the default 1.0, so callers can divide by it.
    if (g.monitor && std::isfinite(g.monitor->scale) && g.monitor->scale > 0) g.scale = g.monitor->scale;
  }
  return g;
}

bool usable_rect(const ScreenRect& r) {
  return r.left >= kParkedCoordinate && r.top >= kParkedCoordinate && r.width() >= kMinLaidOutSide &&
         r.height() >= kMinLaidOutSide;
}

void remember_pet_window_rect(WindowCtlState& state, double x, double y, double width, double height, double scale) {
  if (x < kParkedCoordinate || y < kParkedCoordinate || width < kMinLaidOutSide || height < kMinLaidOutSide) return;
  if (!std::isfinite(scale) || scale <= 0.1) scale = 1.0;
  state.pet_window_rect.set(WindowRectRecord{x, y, width, height, scale});
}

void capture_pet_window_rect(WindowCtlState& state, WindowSystem& windows, NativeWindow pet) {
  const PetGeometry g = read_window_geometry(windows, pet);
  if (!g.exists || g.minimised || !g.rect) return;
  remember_pet_window_rect(state, g.rect->left, g.rect->top, static_cast<double>(g.rect->width()),
                           static_cast<double>(g.rect->height()), g.scale);
}

bool overlaps_some_monitor(const std::vector<MonitorInfo>& monitors, ScreenPoint at, int64_t width, int64_t height,
                           int64_t min_overlap) {
  // A side not laid out yet counts as 64 px: a 10 px wide window at x = 1900 on a 0..1920 monitor
  // is tested as 1900..1964 and overlaps by 20.
  const int64_t w = std::max<int64_t>(width, kMinLaidOutSide), h = std::max<int64_t>(height, kMinLaidOutSide);
  const int64_t left = at.x, top = at.y;
  for (const MonitorInfo& m : monitors) {
    if (overlap(left, left + w, m.bounds.left, m.bounds.right) >= min_overlap &&
        overlap(top, top + h, m.bounds.top, m.bounds.bottom) >= min_overlap)
      return true;
  }
  return false;
}

double round_tenth(double value) { return std::round(value * 10.0) / 10.0; }

}  // namespace pawvella
