// Pet scale and position: the design size scaled 0.3..2.0 and anchored to the nearer monitor corner,
// the remembered position restored when it is still on a screen, else the default corner.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "window_ctl/window_ctl.h"
#include "window_ctl/pet_window.h"

namespace pawvella {

inline constexpr double kMinPetScale = 0.3;
inline constexpr double kMaxPetScale = 2.0;

struct PixelSize {
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

double clamp_pet_scale(double scale);
// (round(420 s), round(330 s)) for the clamped scale.
PixelSize pet_logical_size(double scale);
// Keeps the edge nearer the monitor's centre and clamps into the monitor's bounds.
IntPoint rescaled_position(const ScreenRect& window, const std::optional<ScreenRect>& monitor, PixelSize physical);
// Bottom-right of the monitor's bounds, round(24 g) in; `size` when both sides exceed 63 px.
IntPoint default_corner_target(const MonitorInfo& monitor, std::optional<PixelSize> size);

// Moves the pet's outer frame: through the shell on the main thread, directly from other threads.
bool move_pet(const WindowCtl& ctl, WindowSystem& windows, ScreenPoint to);

// Main thread. Changed, or the shell's error text.
std::variant<bool, std::string> rescale_pet_window(const WindowCtl& ctl, WindowSystem& windows, double scale);
// The command body: none, or its error text ("pet window not found").
std::optional<std::string> set_pet_scale(const WindowCtl& ctl, WindowSystem& windows, double scale);
void apply_pet_scale(const WindowCtl& ctl, WindowSystem& windows, double scale, bool always_on_top, bool stream_capture);
void reapply_pet_scale(const WindowCtl& ctl, WindowSystem& windows);
void restore_saved_pet_position(const WindowCtl& ctl, WindowSystem& windows, const std::optional<SavedPosition>& saved);
// Answers where it put the pet, none when it did nothing.
std::optional<IntPoint> place_pet_at_default_corner(const WindowCtl& ctl, WindowSystem& windows);
bool pet_window_overlaps_monitor(WindowSystem& windows, NativeWindow pet);
// `known`: the position just set, when the window system may not report it yet.
void save_pet_window_pos(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> known = std::nullopt);
void persist_pet_position(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> known = std::nullopt);
// The same rule over the last rectangle the control loop saw, without asking the window system: for an end
// without a display. Nothing when no rectangle was seen.
void persist_last_known_pet_position(const WindowCtl& ctl);

}  // namespace pawvella
