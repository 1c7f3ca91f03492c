// The pet window's geometry as every thread reads it through its own window system: outer rectangle,
// minimised state, monitor and scale; and the shared rectangle record the loop and global input use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

inline constexpr const char* kPetLabel = "pet";
inline constexpr int kPetDesignWidth = 420;
inline constexpr int kPetDesignHeight = 330;
inline constexpr int32_t kParkedCoordinate = -19999;  // below this a window is minimised or parked
inline constexpr int64_t kMinLaidOutSide = 64;          // below this a window is not laid out yet

struct PetGeometry {
  bool exists = false;
  bool minimised = false;
  bool visible = false;
  std::optional<ScreenRect> rect;  // outer frame
  std::optional<MonitorInfo> monitor;
  double scale = 1.0;  // the monitor's scale factor
};

// The monitor the rectangle overlaps most, else the nearest one; none without monitors.
std::optional<MonitorInfo> monitor_of_rect(const std::vector<MonitorInfo>& monitors, const ScreenRect& rect);
// The monitor whose bounds contain the point, else the first; null without monitors.
const MonitorInfo* monitor_at_point(const std::vector<MonitorInfo>& monitors, ScreenPoint point);
const MonitorInfo* primary_monitor(const std::vector<MonitorInfo>& monitors);

PetGeometry read_window_geometry(WindowSystem& windows, NativeWindow window);

// A window whose rectangle is parked off screen or smaller than 64 px is not measured or saved.
bool usable_rect(const ScreenRect& rect);

// Stores the pet's rectangle unless it is parked or not laid out; a bad scale counts as 1.0.
void remember_pet_window_rect(WindowCtlState& state, double x, double y, double width, double height, double scale);
// Reads the pet's rectangle from the window (a minimised window is not recorded).
void capture_pet_window_rect(WindowCtlState& state, WindowSystem& windows, NativeWindow pet);

// Does the rectangle (each side at least 64 px) overlap some monitor by more than `min_overlap - 1` px
// in both directions?
bool overlaps_some_monitor(const std::vector<MonitorInfo>& monitors, ScreenPoint at, int64_t width, int64_t height,
                           int64_t min_overlap);

// Rounds to one decimal place.
double round_tenth(double value);

}  // namespace pawvella
