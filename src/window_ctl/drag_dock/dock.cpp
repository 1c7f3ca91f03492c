/*
 * Chooses the screen edge the pet sits against, keeps that choice in the shared dock record and
 * moves the window there and back. A toggle or a drop stores the edge with a spot to return to,
 * announces the change and hands the target to place_pet_window, which glides the window on a
 * thread of its own. The record's move_generation ties this together: a glide runs while its
 * number is current, so a later move or a new drag ends it by counting up. A glide that reaches
 * its target finishes in settle_pet_move.
 */
#include "window_ctl/drag_dock/dock.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "util/log.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/viewport_insets.h"

namespace pawvella {
namespace {

int32_t sat32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// NaN becomes 0, because casting it to an integer is undefined; infinities and large values stop
// at the 32-bit limits before the cast.
int64_t sat_round(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp<double>(std::round(v), INT32_MIN, INT32_MAX));
}

// The lower bound wins if the bounds cross, a case std::clamp does not allow.
int64_t clamp_lo_first(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : std::min(v, hi); }

struct Placed {
  NativeWindow pet = kNoWindow;
  ScreenRect rect;
  MonitorInfo monitor;
};

// The pet's rectangle and the monitor holding its centre; none when either is missing.
std::optional<Placed> locate_pet(const WindowCtl& ctl, WindowSystem& windows) {
  const NativeWindow pet = ctl.host->native_window(kPetLabel);
  if (pet == kNoWindow) return std::nullopt;
  const auto facts = windows.facts(pet);
  if (!facts || !facts->rect) return std::nullopt;
  const auto monitors = windows.monitors();
  const ScreenRect& r = *facts->rect;
  // The centre decides, so a pet lying across two monitors belongs to the one under its middle.
  const MonitorInfo* m = monitor_at_point(
      monitors, {sat32(r.left + r.width() / 2), sat32(r.top + r.height() / 2)});
  if (!m) return std::nullopt;
  return Placed{pet, r, *m};
}

}  // namespace

void settle_pet_move(const WindowCtl& ctl, WindowSystem& windows, std::optional<IntPoint> at) {
  // The window system may not report a move just asked for yet: `at` is where the pet now stands.
  PetGeometry g = read_window_geometry(windows, ctl.host->native_window(kPetLabel));
  // A minimised window's rectangle is neither recorded nor announced, but the position is still
  // persisted below.
  if (g.exists && !g.minimised && g.rect) {
    ScreenRect r = *g.rect;
    if (at) r = {at->x, at->y, sat32(int64_t{at->x} + r.width()), sat32(int64_t{at->y} + r.height())};
    g.rect = r;
    g.monitor = monitor_of_rect(windows.monitors(), r);
    // The monitor's scale is taken over only when finite and positive; otherwise the scale already
    // read stays.
    if (g.monitor && std::isfinite(g.monitor->scale) && g.monitor->scale > 0) g.scale = g.monitor->scale;
    remember_pet_window_rect(*ctl.state, r.left, r.top, static_cast<double>(r.width()), static_cast<double>(r.height()), g.scale);
    if (usable_rect(r)) ctl.host->emit("pet-viewport-insets", to_json(compute_pet_viewport_insets(g)));
  }
  persist_pet_position(ctl, windows, at);
}


std::optional<PetDockEdge> parse_dock_edge(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "left") return PetDockEdge::kLeft;
  if (lower == "right") return PetDockEdge::kRight;
  if (lower == "top") return PetDockEdge::kTop;
  return std::nullopt;
}

const char* dock_edge_name(PetDockEdge edge) {
  switch (edge) {
    case PetDockEdge::kLeft: return "left";
    case PetDockEdge::kRight: return "right";
    case PetDockEdge::kTop: return "top";
  }
  return "left";
}

nlohmann::ordered_json edge_json(std::optional<PetDockEdge> edge) {
  return edge ? nlohmann::ordered_json(dock_edge_name(*edge)) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json dock_state_json(std::optional<PetDockEdge> edge) {
  return {{"docked", edge.has_value()}, {"edge", edge_json(edge)}};
}

bool pet_edge_dock_active(const WindowCtlState& state) {
  return const_cast<WindowCtlState&>(state).dock.with([](DockRecord& d) { return d.edge.has_value(); });
}

// The edge fixes one coordinate; the other keeps the window's own position, held inside the work
// area. With a work area of 0,0 to 1920,1040, a 200 by 200 window at (1800, 1000) docked right
// lands at (1720, 840).
IntPoint dock_placement(const ScreenRect& w, int64_t width, int64_t height, IntPoint pos, PetDockEdge edge) {
  // For a window larger than the work area the limit would fall before the start; the max pins it
  // to the left or top side instead.
  const int64_t max_x = std::max<int64_t>(w.left, w.right - width);
  const int64_t max_y = std::max<int64_t>(w.top, w.bottom - height);
  switch (edge) {
    case PetDockEdge::kLeft: return {w.left, sat32(clamp_lo_first(pos.y, w.top, max_y))};
    case PetDockEdge::kRight: return {sat32(max_x), sat32(clamp_lo_first(pos.y, w.top, max_y))};
    case PetDockEdge::kTop: return {sat32(clamp_lo_first(pos.x, w.left, max_x)), w.top};
  }
  return pos;
}

// Compares the facing sides of two monitors, then asks whether the point lies along the neighbour.
// With staggered monitors the same edge can be blocked at one height and free for docking at
// another.
bool edge_leads_to_neighbour(PetDockEdge edge, const ScreenRect& b, const std::vector<MonitorInfo>& monitors,
                             int64_t rx, int64_t ry) {
  const int64_t tol = kNeighbourTolerancePx;
  for (const MonitorInfo& m : monitors) {
    const ScreenRect& o = m.bounds;
    if (o == b) continue;
    switch (edge) {
      case PetDockEdge::kLeft:
        if (std::llabs(int64_t{o.right} - b.left) <= tol && ry >= int64_t{o.top} - tol && ry <= int64_t{o.bottom} + tol) return true;
        break;
      case PetDockEdge::kRight:
        if (std::llabs(int64_t{o.left} - b.right) <= tol && ry >= int64_t{o.top} - tol && ry <= int64_t{o.bottom} + tol) return true;
        break;
      case PetDockEdge::kTop:
        if (std::llabs(int64_t{o.bottom} - b.top) <= tol && rx >= int64_t{o.left} - tol && rx <= int64_t{o.right} + tol) return true;
        break;
    }
  }
  return false;
}

std::optional<PetDockEdge> preview_dock_edge(double cx, double cy, const ScreenRect& window, const MonitorInfo& cm,
                                             const std::vector<MonitorInfo>& monitors) {
  // Distances are divided by the scale to get logical pixels: 27 physical pixels at 1.5 are 18,
  // still near. A scale that is not finite or is at most 0.25 counts as 1.
  const double f = std::isfinite(cm.scale) && cm.scale > 0.25 ? cm.scale : 1.0;
  const double w = static_cast<double>(std::max<int64_t>(window.width(), 1));
  const double h = static_cast<double>(std::max<int64_t>(window.height(), 1));
  const int64_t rx = sat_round(cx), ry = sat_round(cy);
  const ScreenRect& W = cm.work;
  // Lower is better. A near cursor scores its distance, negative once it is past the edge; an
  // overhanging window scores 18 + 40 * (1 - overhang), so 0.5 gives 38 and full overhang 18.
  // Overhang thus does not score below a near cursor.
  const auto score = [](double d, double overhang) -> std::optional<double> {
    if (d <= kDockNearLogicalPx) return d;
    if (overhang >= kDockOverhang) return kDockNearLogicalPx + 40 * (1 - std::min(1.0, overhang));
    return std::nullopt;
  };
  std::optional<double> left, right, top;
  if (!edge_leads_to_neighbour(PetDockEdge::kLeft, cm.bounds, monitors, rx, ry))
    left = score((cx - W.left) / f, std::max<double>(static_cast<double>(W.left) - window.left, 0) / w);
  if (!edge_leads_to_neighbour(PetDockEdge::kRight, cm.bounds, monitors, rx, ry))
    right = score((W.right - cx) / f, std::max<double>(static_cast<double>(window.left) + w - W.right, 0) / w);
  if (!edge_leads_to_neighbour(PetDockEdge::kTop, cm.bounds, monitors, rx, ry))
    top = score((cy - W.top) / f, std::max<double>(static_cast<double>(W.top) - window.top, 0) / h);
  std::optional<PetDockEdge> best;
  double best_score = 0;
  // Left is tried first, and a later edge must be better by more than 2 to replace the one chosen,
  // so small differences in a corner do not flip it: left at 10 holds against top at 9 but yields
  // to top at 7.
  if (left) best = PetDockEdge::kLeft, best_score = *left;
  if (right && (!left || *left > *right + 2)) best = PetDockEdge::kRight, best_score = *right;
  if (top && (!best || best_score > *top + 2)) best = PetDockEdge::kTop;
  return best;
}

// Compares distances in physical pixels and skips edges that lead to a neighbour. If all three do,
// the answer is the right edge, so the caller gets one in any case.
PetDockEdge auto_dock_edge(int64_t cx, int64_t cy, const MonitorInfo& m, const std::vector<MonitorInfo>& monitors) {
  const ScreenRect& W = m.work;
  std::optional<std::pair<PetDockEdge, int64_t>> best;
  const auto consider = [&](PetDockEdge edge, int64_t distance) {
    if (edge_leads_to_neighbour(edge, m.bounds, monitors, cx, cy)) return;
    if (!best || distance < best->second) best = std::make_pair(edge, distance);
  };
  consider(PetDockEdge::kLeft, std::llabs(cx - W.left));
  consider(PetDockEdge::kRight, std::llabs(int64_t{W.right} - cx));
  // The top carries a handicap of 48: a centre 300 from the left and 280 from the top gives 300
  // against 328, so left wins.
  consider(PetDockEdge::kTop, std::llabs(cy - W.top) + 48);
  return best ? best->first : PetDockEdge::kRight;
}

nlohmann::ordered_json current_dock_state(const WindowCtlState& state) {
  const DockRecord d = const_cast<WindowCtlState&>(state).dock.get();
  return dock_state_json(d.edge);
}

// Reads the record itself through current_dock_state, so callers change the record first and call
// this after their with() block.
nlohmann::ordered_json emit_pet_dock_changed(const WindowCtl& ctl) {
  nlohmann::ordered_json now = current_dock_state(*ctl.state);
  ctl.host->emit("pet-dock-changed", now);
  ctl.host->refresh_tray();
  return now;
}

void clear_pet_dock_state(const WindowCtl& ctl) {
  const bool was_docked = ctl.state->dock.with([](DockRecord& d) {
    const bool docked = d.edge.has_value();
    d.edge.reset();
    d.preview_edge.reset();
    d.pre_dock.reset();
    // Stops a glide still under way, which would otherwise carry the pet on to an edge it no
    // longer belongs to.
    ++d.move_generation;
    return docked;
  });
  if (was_docked) emit_pet_dock_changed(ctl);
}

nlohmann::ordered_json undock_pet_window(const WindowCtl& ctl, WindowSystem& windows) {
  // A drag is ended first, because a glide stops at its next step while dragging is set.
  if (ctl.state->dragging.load()) finish_pet_drag(ctl, &windows, std::nullopt);
  std::optional<IntPoint> pre_dock;
  const bool was_docked = ctl.state->dock.with([&](DockRecord& d) {
    if (!d.edge) return false;
    d.edge.reset();
    d.preview_edge.reset();
    pre_dock = std::exchange(d.pre_dock, std::nullopt);
    return true;
  });
  if (!was_docked) return dock_state_json(std::nullopt);
  nlohmann::ordered_json answer = emit_pet_dock_changed(ctl);
  const NativeWindow pet = ctl.host->native_window(kPetLabel);
  if (pet == kNoWindow) return answer;
  const auto facts = windows.facts(pet);
  // The old spot counts only if the window would still overlap a monitor there, as a screen may
  // have gone since the pet docked. Otherwise the pet goes to the default corner.
  if (pre_dock && facts && facts->rect &&
      overlaps_some_monitor(windows.monitors(), {pre_dock->x, pre_dock->y}, facts->rect->width(), facts->rect->height(), 64)) {
    place_pet_window(ctl, windows, *pre_dock, kUndockMs);
    return answer;
  }
  const auto at = place_pet_at_default_corner(ctl, windows);
  settle_pet_move(ctl, windows, at);
  return answer;
}

// Acts as a switch: a docked pet is undocked whatever `text` says. For a free one, text that names
// no edge leaves the choice to auto_dock_edge, while a named edge is taken without the neighbour
// test.
nlohmann::ordered_json toggle_edge_dock(const WindowCtl& ctl, WindowSystem& windows, const std::optional<std::string>& text) {
  if (pet_edge_dock_active(*ctl.state)) return undock_pet_window(ctl, windows);
  if (ctl.state->dragging.load()) finish_pet_drag(ctl, &windows, std::nullopt);
  const auto placed = locate_pet(ctl, windows);
  if (!placed) return current_dock_state(*ctl.state);
  const ScreenRect& r = placed->rect;
  std::optional<PetDockEdge> edge = text ? parse_dock_edge(*text) : std::nullopt;
  if (!edge)
    edge = auto_dock_edge(r.left + r.width() / 2, r.top + r.height() / 2, placed->monitor, windows.monitors());
  ctl.state->dock.with([&](DockRecord& d) {
    // The return spot is recorded just for an undocked window of normal size and place. For a tiny
    // or parked rectangle the record keeps whatever spot it had.
    if (!d.edge && r.width() > 63 && r.height() > 63 && r.left >= kParkedCoordinate && r.top >= kParkedCoordinate)
      d.pre_dock = IntPoint{r.left, r.top};
    d.edge = edge;
    d.preview_edge.reset();
  });
  const IntPoint target = dock_placement(placed->monitor.work, r.width(), r.height(), {r.left, r.top}, *edge);
  nlohmann::ordered_json answer = emit_pet_dock_changed(ctl);
  place_pet_window(ctl, windows, target, kDockToggleMs);
  return answer;
}

// `origin` is where the drag began, so undocking returns there and not to the drop point. The
// window's present rectangle still fixes where along the edge it comes to rest.
void dock_after_drop(const WindowCtl& ctl, WindowSystem& windows, PetDockEdge edge, std::optional<IntPoint> origin) {
  const auto placed = locate_pet(ctl, windows);
  if (!placed) return;
  const ScreenRect& r = placed->rect;
  ctl.state->dock.with([&](DockRecord& d) {
    if (origin && origin->x >= kParkedCoordinate && origin->y >= kParkedCoordinate && r.width() > 63 && r.height() > 63)
      d.pre_dock = origin;
    d.edge = edge;
  });
  const IntPoint target = dock_placement(placed->monitor.work, r.width(), r.height(), {r.left, r.top}, edge);
  emit_pet_dock_changed(ctl);
  place_pet_window(ctl, windows, target, kDockDropMs);
}

// Realigns a docked pet in one jump, using its present size and monitor. It leaves the dock record
// alone, sends no dock event and does not go through settle_pet_move.
void snap_pet_to_dock_edge(const WindowCtl& ctl, WindowSystem& windows) {
  const auto edge = ctl.state->dock.get().edge;
  if (!edge) return;
  const auto placed = locate_pet(ctl, windows);
  if (!placed) return;
  const ScreenRect& r = placed->rect;
  const IntPoint target = dock_placement(placed->monitor.work, r.width(), r.height(), {r.left, r.top}, *edge);
  (void)move_pet(ctl, windows, {target.x, target.y});
  emit_pet_viewport_insets(*ctl.host, windows);
}

void place_pet_window(const WindowCtl& ctl, WindowSystem& windows, IntPoint target, int duration_ms) {
  const NativeWindow pet = ctl.host->native_window(kPetLabel);
  const auto facts = windows.facts(pet);
  if (facts && facts->rect) {
    const IntPoint from{facts->rect->left, facts->rect->top};
    // Counted up even for a move too short to animate, so an older glide cannot pull the window
    // away afterwards.
    const uint64_t generation = ctl.state->dock.with([](DockRecord& d) { return ++d.move_generation; });
    if (std::llabs(int64_t{target.x} - from.x) > 2 || std::llabs(int64_t{target.y} - from.y) > 2) {
      // The thread can outlive this call, so it takes copies and opens its own window system
      // instead of using `windows`.
      const bool started = ctl.host->spawn("pet-dock-anim", [ctl, pet, duration_ms, generation, from, target] {
        auto own = ctl.host->open_window_system();
        if (!own) return;
        PetMoveAnimation(ctl, *own, pet, duration_ms, generation, from, target).run();
      });
      if (started) return;
      log_line("the dock move could not start its thread; the pet moves at once");
    }
  }
  (void)move_pet(ctl, windows, {target.x, target.y});
  settle_pet_move(ctl, windows, target);
}

// The duration is at least 40 ms, which also keeps step() from dividing by zero. start_ reads the
// clock through the member ctl_, since the parameter has been moved from, so ctl_ must stay
// declared before start_.
PetMoveAnimation::PetMoveAnimation(WindowCtl ctl, WindowSystem& windows, NativeWindow pet, int duration_ms,
                                   uint64_t generation, IntPoint from, IntPoint to)
    : ctl_(std::move(ctl)), windows_(windows), pet_(pet), duration_ms_(std::max(duration_ms, 40)),
      generation_(generation), from_(from), to_(to), start_(ctl_.host->clock().now()) {}

bool PetMoveAnimation::step() {
  WindowCtlState& state = *ctl_.state;
  // A drag or a newer move takes over the window, so the glide ends here without settling.
  if (state.dragging.load()) return false;
  if (state.dock.with([](DockRecord& d) { return d.move_generation; }) != generation_) return false;
  const double elapsed =
      std::chrono::duration<double, std::milli>(ctl_.host->clock().now() - start_).count();
  const double t = std::min(1.0, elapsed / duration_ms_);
  // Eases out: halfway through the time, 1 - 0.5^3 = 0.875 of the way is done, so a glide from x
  // 100 to 300 is at 275. At t = 1 the result is exactly the target.
  const double e = 1 - std::pow(1 - t, 3);
  const IntPoint at{static_cast<int32_t>(sat_round(from_.x + (static_cast<double>(to_.x) - from_.x) * e)),
                    static_cast<int32_t>(sat_round(from_.y + (static_cast<double>(to_.y) - from_.y) * e))};
  if (!last_ || *last_ != at) {
    windows_.move_window(pet_, {at.x, at.y});
    last_ = at;
  }
  if (t >= 1.0) {
    settle_pet_move(ctl_, windows_, at);
    return false;
  }
  return true;
}

// Progress comes from the clock, not from counting steps, so a late wake-up makes a bigger jump
// instead of stretching the glide.
void PetMoveAnimation::run() {
  while (step()) ctl_.host->clock().sleep_for(std::chrono::milliseconds(8));
}

}  // namespace pawvella
