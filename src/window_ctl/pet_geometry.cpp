/*
 * Sizes, places and remembers the pet window. A scale becomes a logical size and then physical
 * pixels through the window's scale factor; the pure functions work out targets, and the others
 * apply them through the host or the window system. The shared pet_window_rect holds the last
 * rectangle asked for or captured, so a save soon after a resize need not trust geometry the
 * window manager has yet to update. Saves prefer the place from before docking and leave out
 * parked coordinates.
 */
#include "window_ctl/pet_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/viewport_insets.h"
#include "window_ctl/webview_suspend.h"
#include "tray/minigame_flags.h"

namespace pawvella {
namespace {

int32_t sat32(double v) {
  // NaN has to be caught first: clamp would pass it through, and converting it to an integer is
  // undefined. Other values, infinities included, stop at the int32 limits.
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(v, INT32_MIN, INT32_MAX));
}
int32_t sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool any_minigame_open() {
  const MinigameOpenFlags& open = minigame_open_flags();
  return open.fishing.load() || open.restaurant.load() || open.rhythm.load();
}

// A docked pet keeps the place it stood before docking; true when it is docked (saved or not).
bool persist_pre_dock_position(const WindowCtl& ctl, double scale) {
  const DockRecord dock = ctl.state->dock.get();
  // From here on the answer is true even when the earlier place is parked and nothing gets saved,
  // which keeps the caller from storing the docked position instead.
  if (!dock.edge || !dock.pre_dock) return false;
  if (dock.pre_dock->x >= kParkedCoordinate && dock.pre_dock->y >= kParkedCoordinate)
    ctl.host->save_window_pos(dock.pre_dock->x, dock.pre_dock->y, scale);
  return true;
}

}  // namespace

double clamp_pet_scale(double scale) {
  if (std::isnan(scale)) return 1.0;
  return std::clamp(scale, kMinPetScale, kMaxPetScale);
}

PixelSize pet_logical_size(double scale) {
  const double s = clamp_pet_scale(scale);
  return {std::llround(kPetDesignWidth * s), std::llround(kPetDesignHeight * s)};
}

IntPoint rescaled_position(const ScreenRect& window, const std::optional<ScreenRect>& monitor, PixelSize physical) {
  const int64_t x = window.left, y = window.top, w = window.width(), h = window.height();
  if (!monitor) return {window.left, window.top};
  const int64_t x0 = monitor->left, y0 = monitor->top, mw = monitor->width(), mh = monitor->height();
  // Keeps the edge nearer the monitor's side in place. On a monitor from 0 to 1920, a window at
  // 1500 with width 200 has its centre at 1600, past 960, so growing to 300 gives 1500 + 200 - 300
  // = 1400 and the right edge stays at 1700. In the left half x is unchanged. The vertical axis
  // works the same way.
  int64_t nx = static_cast<double>(x) + w / 2.0 >= static_cast<double>(x0) + mw / 2.0 ? x + w - physical.width : x;
  int64_t ny = static_cast<double>(y) + h / 2.0 >= static_cast<double>(y0) + mh / 2.0 ? y + h - physical.height : y;
  // Clamps an axis only when the new size fits on it. For a larger window the upper bound would
  // lie below the lower one, which std::clamp does not allow.
  if (x0 + mw - physical.width >= x0) nx = std::clamp(nx, x0, x0 + mw - physical.width);
  if (y0 + mh - physical.height >= y0) ny = std::clamp(ny, y0, y0 + mh - physical.height);
  return {sat32(nx), sat32(ny)};
}

// Aims at the bottom right corner, less a margin of 24 times the scale. With bounds 0 to 1920,
// scale 1 and width 200, x is 1920 - 200 - 24 = 1696. A window too large for the monitor is held
// at its left or top edge instead of starting outside it.
IntPoint default_corner_target(const MonitorInfo& m, std::optional<PixelSize> size) {
  const double g = std::isfinite(m.scale) && m.scale >= 0.5 ? m.scale : 1.0;
  PixelSize s{std::llround(kPetDesignWidth * g), std::llround(kPetDesignHeight * g)};
  // A measured size counts only when both sides exceed 63; otherwise the design size at the
  // monitor's scale stands in.
  if (size && size->width > 63 && size->height > 63) s = *size;
  const int64_t margin = std::llround(24 * g);
  const int64_t x = std::max<int64_t>(m.bounds.left + m.bounds.width() - s.width - margin, m.bounds.left);
  const int64_t y = std::max<int64_t>(m.bounds.top + m.bounds.height() - s.height - margin, m.bounds.top);
  return {sat32(x), sat32(y)};
}

bool move_pet(const WindowCtl& ctl, WindowSystem& windows, ScreenPoint to) {
  // The host's move is used only on the main thread; other threads go straight to the window
  // system by native handle.
  if (ctl.host->is_main_thread()) return ctl.host->set_outer_position(kPetLabel, to);
  return windows.move_window(ctl.host->native_window(kPetLabel), to);
}

std::variant<bool, std::string> rescale_pet_window(const WindowCtl& ctl, WindowSystem& windows, double scale) {
  WindowCtlHost& host = *ctl.host;
  const PetGeometry g = read_window_geometry(windows, host.native_window(kPetLabel));
  // False means that nothing was changed and is not an error; failures come back as the string. A
  // minimised, tiny or parked window is left alone because its rectangle is no base for a new
  // position.
  if (g.minimised) return false;
  if (!g.exists || !g.rect) return std::string("the pet window's geometry cannot be read");
  const ScreenRect& r = *g.rect;
  if (r.width() < kMinLaidOutSide || r.height() < kMinLaidOutSide || r.left < kParkedCoordinate ||
      r.top < kParkedCoordinate)
    return false;
  const double f = host.scale_factor(kPetLabel).value_or(1.0);
  const PixelSize logical = pet_logical_size(scale);
  const PixelSize physical{sat32(std::round(static_cast<double>(logical.width) * f)),
                           sat32(std::round(static_cast<double>(logical.height) * f))};
  // One pixel of tolerance absorbs rounding between logical and physical sizes, so asking for the
  // present scale again neither resizes nor moves the pet.
  if (std::llabs(physical.width - r.width()) <= 1 && std::llabs(physical.height - r.height()) <= 1) return false;
  std::optional<ScreenRect> bounds;
  if (g.monitor) bounds = g.monitor->bounds;
  const IntPoint to = rescaled_position(r, bounds, physical);
  if (auto error = host.set_logical_size(kPetLabel, static_cast<int>(logical.width), static_cast<int>(logical.height)))
    return *error;
  (void)move_pet(ctl, windows, {to.x, to.y});
  // Must be written before returning true: set_pet_scale reads this record to persist the new
  // place.
  remember_pet_window_rect(*ctl.state, to.x, to.y, static_cast<double>(physical.width),
                           static_cast<double>(physical.height), f);
  // The window system reports the new geometry once the window manager has applied it; the page
  // gets the insets of the rectangle just asked for.
  PetGeometry next = g;
  next.rect = ScreenRect{to.x, to.y, sat32(int64_t{to.x} + physical.width), sat32(int64_t{to.y} + physical.height)};
  host.emit("pet-viewport-insets", to_json(compute_pet_viewport_insets(next)));
  return true;
}

std::optional<std::string> set_pet_scale(const WindowCtl& ctl, WindowSystem& windows, double scale) {
  if (!ctl.host->has_window(kPetLabel) || ctl.host->native_window(kPetLabel) == kNoWindow)
    return std::string("pet window not found");
  auto changed = rescale_pet_window(ctl, windows, scale);
  if (auto* error = std::get_if<std::string>(&changed)) return *error;
  // Snapping comes after the resize, since the docked place depends on the size, and before the
  // record is read for saving.
  snap_pet_to_dock_edge(ctl, windows);
  if (std::get<bool>(changed)) {
    const auto rect = ctl.state->pet_window_rect.get();
    persist_pet_position(ctl, windows,
                         rect ? std::optional(IntPoint{sat32(rect->x), sat32(rect->y)}) : std::nullopt);
  } else {
    // With no new size requested, the record is refreshed from the window itself and nothing is
    // persisted.
    capture_pet_window_rect(*ctl.state, windows, ctl.host->native_window(kPetLabel));
  }
  return std::nullopt;
}

void apply_pet_scale(const WindowCtl& ctl, WindowSystem& windows, double scale, bool always_on_top, bool stream_capture) {
  WindowCtlHost& host = *ctl.host;
  // The pet is never activated: clicks on it leave the focus where the user works.
  host.refuse_focus(kPetLabel);
  const double s = clamp_pet_scale(scale);
  // A scale within 0.005 of 1 leaves the window at the size it already has: 1.004 sends no
  // request, 1.01 does.
  if (std::fabs(s - 1.0) >= 0.005) {
    const PixelSize size = pet_logical_size(s);
    (void)host.set_logical_size(kPetLabel, static_cast<int>(size.width), static_cast<int>(size.height));
  }
  restore_saved_pet_position(ctl, windows, host.load_window_pos());
  // Can only switch capture mode on; a false argument leaves the stored mode as it was.
  if (stream_capture) {
    ctl.state->stream_capture_mode.store(true);
    host.set_skip_taskbar(kPetLabel, false);
  }
  schedule_pet_layering(ctl, always_on_top, false);
  capture_pet_window_rect(*ctl.state, windows, host.native_window(kPetLabel));
}

void restore_saved_pet_position(const WindowCtl& ctl, WindowSystem& windows, const std::optional<SavedPosition>& saved) {
  if (saved) {
    const auto monitors = windows.monitors();
    const auto facts = windows.facts(ctl.host->native_window(kPetLabel));
    // The saved place is used only if a window of the present size would overlap a monitor there.
    // A place on a monitor since unplugged fails this, and so do unreadable facts or an empty
    // monitor list; the default corner is used then.
    if (!monitors.empty() && facts && facts->rect &&
        overlaps_some_monitor(monitors, {saved->x, saved->y}, facts->rect->width(), facts->rect->height(), 64)) {
      (void)move_pet(ctl, windows, {saved->x, saved->y});
      return;
    }
  }
  (void)place_pet_at_default_corner(ctl, windows);
}

std::optional<IntPoint> place_pet_at_default_corner(const WindowCtl& ctl, WindowSystem& windows) {
  const auto monitors = windows.monitors();
  const PetGeometry g = read_window_geometry(windows, ctl.host->native_window(kPetLabel));
  std::optional<MonitorInfo> monitor = g.monitor;
  // The pet's own monitor comes first, then the primary one. With neither, nothing moves and the
  // answer is empty.
  if (!monitor)
    if (const MonitorInfo* primary = primary_monitor(monitors)) monitor = *primary;
  if (!monitor) return std::nullopt;
  std::optional<PixelSize> size;
  if (g.rect) size = PixelSize{g.rect->width(), g.rect->height()};
  const IntPoint to = default_corner_target(*monitor, size);
  (void)move_pet(ctl, windows, {to.x, to.y});
  return to;
}

bool pet_window_overlaps_monitor(WindowSystem& windows, NativeWindow pet) {
  const auto facts = windows.facts(pet);
  if (!facts || !facts->rect) return false;
  const ScreenRect& r = *facts->rect;
  if (r.width() < kMinLaidOutSide || r.height() < kMinLaidOutSide || r.left < kParkedCoordinate ||
      r.top < kParkedCoordinate)
    return false;
  const auto monitors = windows.monitors();
  // An empty monitor list counts as overlapping, so a pet is not taken for off-screen merely
  // because no monitors were reported.
  return monitors.empty() || overlaps_some_monitor(monitors, {r.left, r.top}, r.width(), r.height(), 64);
}

void save_pet_window_pos(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> known) {
  const PetGeometry g = read_window_geometry(windows, ctl.host->native_window(kPetLabel));
  if (g.minimised) return;
  // A position the caller knows wins over the one read from the window, which may lag behind a
  // move just requested. The scale still comes from the window.
  std::optional<IntPoint> at = known;
  if (!at && g.rect) at = IntPoint{g.rect->left, g.rect->top};
  if (!at || at->x < kParkedCoordinate || at->y < kParkedCoordinate) return;
  ctl.host->save_window_pos(at->x, at->y, g.scale);
}

void persist_pet_position(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> known) {
  const PetGeometry g = read_window_geometry(windows, ctl.host->native_window(kPetLabel));
  if (g.minimised) return;
  // The place from before docking wins even over a known position, so rescaling a docked pet does
  // not store its docked place.
  if (persist_pre_dock_position(ctl, g.scale)) return;
  save_pet_window_pos(ctl, windows, known);
}

void persist_last_known_pet_position(const WindowCtl& ctl) {
  const std::optional<WindowRectRecord> rect = ctl.state->pet_window_rect.get();
  // Works from stored state alone, without asking the window system. The pre-dock save runs first
  // because it needs no rectangle and falls back to scale 1.0; only the plain save below requires
  // one.
  if (persist_pre_dock_position(ctl, rect ? rect->scale : 1.0) || !rect) return;
  ctl.host->save_window_pos(sat32(rect->x), sat32(rect->y), rect->scale);
}

void reapply_pet_scale(const WindowCtl& ctl, WindowSystem& windows) {
  WindowCtlState& state = *ctl.state;
  state.click_through_applied.store(false);
  // Drag and dock state is cleared before the position is restored. A dock record left behind
  // would make later saves keep writing the old pre-dock place.
  reset_pet_drag_sessions(state);
  clear_pet_dock_state(ctl);
  apply_pet_scale(ctl, windows, ctl.host->read_pet_scale_setting(), state.always_on_top.load(),
                  state.stream_capture_mode.load());
  // An open minigame or the hidden flag keeps the pet away, and only the other branch shows it.
  // Both branches write the away flag, so an earlier value does not survive.
  if (any_minigame_open() || pet_hidden_flag().load()) {
    pet_away_flag().store(true);
    set_webview_memory_target(*ctl.host, kPetLabel, true);
  } else {
    pet_away_flag().store(false);
    ctl.host->show(kPetLabel);
  }
}

}  // namespace pawvella
