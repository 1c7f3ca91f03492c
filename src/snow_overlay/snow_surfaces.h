// Snow surfaces and walls from the rectangles of the windows in front of the desktop: pure
// arithmetic in overlay-logical pixels.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"
#include "window_ctl/pet_window.h"  // round_tenth: halves away from zero

namespace pawvella {

inline constexpr uint64_t kTaskbarSurfaceId = 0xFFFFFF000001ull;
inline constexpr size_t kMaxSnowSurfaces = 32;
inline constexpr size_t kMaxSnowWalls = 32;


struct SnowWindowRect {
  uint64_t id = 0;  // the window id
  double left = 0, top = 0, right = 0, bottom = 0;
};

struct SnowSurface {
  uint64_t id = 0;
  double x = 0, y = 0, width = 0;
  const char* kind = "window";
  bool operator==(const SnowSurface&) const = default;
};

struct SnowWall {
  uint64_t id = 0;
  uint64_t window_id = 0;
  double x = 0, top = 0, bottom = 0;
  const char* side = "left";
  bool operator==(const SnowWall&) const = default;
};

struct SnowSurfaces {
  std::vector<SnowSurface> surfaces;
  std::vector<SnowWall> walls;
};

using SnowSpan = std::pair<double, double>;
std::vector<SnowSpan> subtract_covered_spans(const std::vector<SnowSpan>& spans, double a, double b);

// Windows front first; W, H the overlay size; the top limit keeps snow below a top panel.
SnowSurfaces build_snow_surfaces(const std::vector<SnowWindowRect>& windows, double width, double height,
                                 double top_limit);

// The overlay as measured (Part of the collector's state).
struct SnowOverlayGeometry {
  double x = 0, y = 0, width = 0, height = 0;
  double scale = 1.0;
  ScreenPoint origin;  // physical screen position of the overlay's top-left corner
};

// The monitor that holds the pet, in the units the page and the placement use.
struct PetMonitorInfo {
  std::string key;
  double logical_x = 0, logical_y = 0, logical_width = 0, logical_height = 0;
  double scale = 1.0;
  double top_inset = 0, bottom_inset = 0;
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  int32_t work_bottom = 0;
};

PetMonitorInfo pet_monitor_info_of(const MonitorInfo& monitor);

// The geometry from the monitor, replaced by the overlay's own rectangle when it is at least 100 × 100.
SnowOverlayGeometry snow_overlay_geometry(const std::optional<ScreenRect>& overlay, const PetMonitorInfo& info);

// Whether a window of another program may carry snow or cover it.
bool snow_window_counts(const WindowFacts& facts, uint32_t own_pid);
// The window's rectangle in overlay-logical pixels; none when it lies outside or is under 12 × 12.
std::optional<SnowWindowRect> snow_window_rect(uint64_t id, const ScreenRect& rect, const SnowOverlayGeometry& geometry);

// The work area's top inside the overlay, less 2 px, when it is at least 8 px down; else 4.
double snow_top_limit(const PetMonitorInfo& info, const SnowOverlayGeometry& geometry);
// Appends the taskbar's top when a panel of at least 8 px lies under the work area.
void add_taskbar_surface(SnowSurfaces& out, const PetMonitorInfo& info, const SnowOverlayGeometry& geometry);

nlohmann::ordered_json to_json(const SnowSurface& surface);
nlohmann::ordered_json to_json(const SnowWall& wall);

}  // namespace pawvella
