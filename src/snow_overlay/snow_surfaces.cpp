#include "snow_overlay/snow_surfaces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pawvella {
namespace {

constexpr double kCornerGap = 6;
constexpr double kMinSurfaceSpan = 36;
constexpr double kMinWallSpan = 52;
constexpr double kMinCarrierWidth = 90;
constexpr double kMinCarrierHeight = 48;
constexpr double kWallEdgeMargin = 24;

bool finite(double v) { return std::isfinite(v); }

// Trims the ends that are the window's own corners, not cuts made by other windows.
SnowSpan trim_corners(SnowSpan span, double start, double end) {
  if (std::fabs(span.first - start) <= 0.5) span.first += kCornerGap;
  if (std::fabs(span.second - end) <= 0.5) span.second -= kCornerGap;
  return span;
}

struct Clipped {
  double left, top, right, bottom;
};

void add_walls(SnowSurfaces& out, const SnowWindowRect& w, double edge, bool left, double wall_top, double wall_bottom,
               const std::vector<Clipped>& occluders) {
  std::vector<SnowSpan> spans{{wall_top, wall_bottom}};
  for (const Clipped& o : occluders) {
    if (o.left <= edge + 2 && o.right >= edge - 2) spans = subtract_covered_spans(spans, o.top, o.bottom);
    if (spans.empty()) return;
  }
  uint64_t piece = 0;
  for (SnowSpan span : spans) {
    span = trim_corners(span, w.top, w.bottom);
    if (span.second - span.first < kMinWallSpan) continue;
    out.walls.push_back({w.id * 512 + (left ? 0 : 256) + piece++, w.id, round_tenth(edge), round_tenth(span.first),
                         round_tenth(span.second), left ? "left" : "right"});
    if (out.walls.size() >= kMaxSnowWalls) return;
  }
}

}  // namespace

std::vector<SnowSpan> subtract_covered_spans(const std::vector<SnowSpan>& spans, double a, double b) {
  if (a >= b) return spans;
  std::vector<SnowSpan> out;
  for (const auto& [s, e] : spans) {
    if (b <= s || a >= e) {
      out.emplace_back(s, e);
      continue;
    }
    if (a > s) out.emplace_back(s, a);
    if (b < e) out.emplace_back(b, e);
  }
  return out;
}

SnowSurfaces build_snow_surfaces(const std::vector<SnowWindowRect>& windows, double width, double height,
                                 double top_limit) {
  SnowSurfaces out;
  if (!finite(width) || !finite(height) || !finite(top_limit) || width <= 1 || height <= 1) return out;
  const double floor = std::max(top_limit, 0.0);
  std::vector<Clipped> occluders;
  for (const SnowWindowRect& w : windows) {
    if (!finite(w.left) || !finite(w.top) || !finite(w.right) || !finite(w.bottom) || w.top >= w.bottom ||
        w.left >= w.right)
      continue;
    const Clipped c{std::min(width, std::max(w.left, 0.0)), std::min(height, std::max(w.top, 0.0)),
                    std::min(width, std::max(w.right, 0.0)), std::min(height, std::max(w.bottom, 0.0))};
    if (c.right - c.left < 4 || c.bottom - c.top < 4) continue;
    const bool carrier = w.right - w.left >= kMinCarrierWidth && w.bottom - w.top >= kMinCarrierHeight;

    if (carrier && w.top <= height - 14 && w.top >= floor && out.surfaces.size() < kMaxSnowSurfaces) {
      std::vector<SnowSpan> spans{{c.left, c.right}};
      for (const Clipped& o : occluders) {
        if (o.top <= w.top + 3 && o.bottom >= w.top - 2) spans = subtract_covered_spans(spans, o.left, o.right);
        if (spans.empty()) break;
      }
      const double y = round_tenth(std::max(w.top, 4.0));
      uint64_t piece = 0;
      for (SnowSpan span : spans) {
        span = trim_corners(span, w.left, w.right);
        if (span.second - span.first < kMinSurfaceSpan) continue;
        out.surfaces.push_back({w.id * 256 + piece++, round_tenth(span.first), y,
                                round_tenth(span.second - span.first), "window"});
        if (out.surfaces.size() >= kMaxSnowSurfaces) break;
      }
    }

    if (carrier && out.walls.size() < kMaxSnowWalls) {
      const double wall_top = std::min(std::max(w.top, floor), height);
      const double wall_bottom = std::min(std::max(w.bottom, 0.0), height);
      if (wall_top < wall_bottom) {
        if (w.left >= kWallEdgeMargin && w.left <= width - kWallEdgeMargin)
          add_walls(out, w, w.left, true, wall_top, wall_bottom, occluders);
        if (out.walls.size() < kMaxSnowWalls && w.right >= kWallEdgeMargin && w.right <= width - kWallEdgeMargin)
          add_walls(out, w, w.right, false, wall_top, wall_bottom, occluders);
      }
    }
    occluders.push_back(c);
  }
  return out;
}

PetMonitorInfo pet_monitor_info_of(const MonitorInfo& monitor) {
  PetMonitorInfo info;
  info.scale = std::max(monitor.scale, 0.5);
  info.x = monitor.bounds.left;
  info.y = monitor.bounds.top;
  info.width = static_cast<uint32_t>(std::max<int64_t>(monitor.bounds.width(), 0));
  info.height = static_cast<uint32_t>(std::max<int64_t>(monitor.bounds.height(), 0));
  info.logical_x = info.x / info.scale;
  info.logical_y = info.y / info.scale;
  info.logical_width = info.width / info.scale;
  info.logical_height = info.height / info.scale;
  const ScreenRect work = monitor.work.empty() ? monitor.bounds : monitor.work;
  info.top_inset = std::max(0.0, (double(work.top) - monitor.bounds.top) / info.scale);
  info.bottom_inset = std::max(0.0, (double(monitor.bounds.bottom) - work.bottom) / info.scale);
  info.work_bottom = work.bottom;
  char key[160];
  std::snprintf(key, sizeof key, "%d:%d:%ux%u@%.2f:%.0f:%.0f", info.x, info.y, info.width, info.height, info.scale,
                std::round(info.x / info.scale), std::round(info.y / info.scale));
  info.key = key;
  return info;
}

SnowOverlayGeometry snow_overlay_geometry(const std::optional<ScreenRect>& overlay, const PetMonitorInfo& info) {
  SnowOverlayGeometry g;
  g.scale = std::max(info.scale, 0.5);
  g.x = info.logical_x;
  g.y = info.logical_y;
  g.width = info.logical_width;
  g.height = info.logical_height;
  g.origin = {info.x, info.y};
  if (overlay && overlay->width() >= 100 && overlay->height() >= 100) {
    g.origin = {overlay->left, overlay->top};
    g.x = overlay->left / g.scale;
    g.y = overlay->top / g.scale;
    g.width = overlay->width() / g.scale;
    g.height = overlay->height() / g.scale;
  }
  return g;
}

bool snow_window_counts(const WindowFacts& f, uint32_t own_pid) {
  if (!f.viewable || f.minimised || f.other_desktop) return false;
  if (f.pid == own_pid) return false;
  if (f.tool || f.shell || f.override_redirect || f.input_transparent) return false;
  // Nearly invisible windows (under 20 of 255) carry no snow.
  if (f.opacity < 20) return false;
  return f.rect.has_value();
}

std::optional<SnowWindowRect> snow_window_rect(uint64_t id, const ScreenRect& rect, const SnowOverlayGeometry& g) {
  const double s = std::max(g.scale, 0.5);
  SnowWindowRect r{id, (double(rect.left) - g.origin.x) / s, (double(rect.top) - g.origin.y) / s,
                   (double(rect.right) - g.origin.x) / s, (double(rect.bottom) - g.origin.y) / s};
  if (r.right <= 0 || r.bottom <= 0 || r.left >= g.width || r.top >= g.height) return std::nullopt;
  if (r.right - r.left < 12 || r.bottom - r.top < 12) return std::nullopt;
  return r;
}

double snow_top_limit(const PetMonitorInfo& info, const SnowOverlayGeometry& g) {
  const double off = std::max(info.logical_y + info.top_inset - g.y, 0.0);
  return off >= 8 ? off - 2 : 4;
}

void add_taskbar_surface(SnowSurfaces& out, const PetMonitorInfo& info, const SnowOverlayGeometry& g) {
  const double w = g.width, h = g.height;
  if (info.bottom_inset < 8 || w < 36 || h < 48) return;
  const double s = std::max(g.scale, 0.5);
  const double below = std::max(h - (double(info.work_bottom) - g.origin.y) / s, 0.0);
  if (below < 8) return;
  const double y = std::min(std::max(h - 4, 24.0), std::max(24.0, h - below));
  out.surfaces.push_back({kTaskbarSurfaceId, 0, round_tenth(y), round_tenth(w), "taskbar"});
}

nlohmann::ordered_json to_json(const SnowSurface& s) {
  return {{"id", s.id}, {"x", s.x}, {"y", s.y}, {"width", s.width}, {"kind", s.kind}};
}

nlohmann::ordered_json to_json(const SnowWall& w) {
  return {{"id", w.id}, {"windowId", w.window_id}, {"x", w.x}, {"top", w.top}, {"bottom", w.bottom}, {"side", w.side}};
}

}  // namespace pawvella
