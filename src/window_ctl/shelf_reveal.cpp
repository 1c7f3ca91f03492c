/*
 * Runs the file shelf's pointer behaviour, one round at a time. shelf_round_step reads the shared
 * state and the pointer, switches the shelf window between taking and passing clicks, reports
 * hover to its page, and feeds the zone tests into shelf_reveal_step, whose answer shows or hides
 * the shelf. The decision functions touch no windows: their memory lives in the structs passed in,
 * and time arrives as a millisecond value. Showing, hiding and measuring are done by tasks
 * registered through set_shelf_tasks; an unregistered task is logged and skipped.
 */
#include "window_ctl/shelf_reveal.h"

#include <cmath>
#include <mutex>

#include "util/log.h"
#include "window_ctl/lock_ui.h"
#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

constexpr const char* kShelfLabel = "file-shelf";
constexpr uint64_t kShelfRectRefreshMs = 500;
constexpr uint64_t kDropGraceMs = 350;
constexpr uint64_t kMonitorCacheMs = 2000;

bool finite(double v) { return std::isfinite(v); }

std::mutex& tasks_mutex() {
  static std::mutex mutex;
  return mutex;
}
ShelfTasks& tasks() {
  static ShelfTasks t;
  return t;
}

// Runs a shelf task, saying once when the file shelf has not registered it.
void run_task(std::function<void()> ShelfTasks::*task, const char* name) {
  std::function<void()> fn;
  {
    // The task is copied under the lock and called after it is released, so a task may itself call
    // set_shelf_tasks without deadlocking.
    std::lock_guard lock(tasks_mutex());
    fn = tasks().*task;
  }
  if (fn) {
    fn();
    return;
  }
  static std::mutex logged_mutex;
  static std::vector<std::string> logged;
  std::lock_guard lock(logged_mutex);
  // Each name is logged once, because the rounds would otherwise repeat the line endlessly.
  if (std::find(logged.begin(), logged.end(), name) != logged.end()) return;
  logged.emplace_back(name);
  log_line(std::string("the file shelf's ") + name + " task is not registered; the shelf is left as it is");
}

}  // namespace

void set_shelf_tasks(ShelfTasks t) {
  std::lock_guard lock(tasks_mutex());
  tasks() = std::move(t);
}

// Answers whether the pointer is close enough to matter, then whether clicks should pass through
// the shelf. Without a rectangle or a cursor both are false, which leaves the shelf taking clicks.
ShelfTestAnswer shelf_click_through_test(bool drop_hover, bool left_down, const std::optional<WindowRectRecord>& rect,
                                         const std::optional<ScreenPoint>& cursor, const std::vector<HitRect>& hits) {
  if (drop_hover) return {true, false};
  if (!rect || !cursor) return {false, false};
  const double k = finite(rect->scale) && rect->scale > 0.1 ? rect->scale : 1.0;
  const double dx = cursor->x - rect->x, dy = cursor->y - rect->y, w = rect->width, h = rect->height;
  // Margins grow with the scale: 24 becomes 36 px at scale 1.5.
  const auto near = [&](double m) { return dx >= -m * k && dy >= -m * k && dx <= w + m * k && dy <= h + m * k; };
  // With the button down the shelf takes input from 64 scaled px away, so something dragged
  // towards it meets a live window; the hit rectangles are not consulted.
  if (left_down) return {near(64), !near(64)};
  if (!(finite(w) && finite(h) && w > 1 && h > 1)) return {near(24), false};
  // Hit rectangles are in fractions of the shelf's size: 100 px into a 400 px wide shelf is 0.25.
  const double nx = dx / w, ny = dy / h;
  bool click_through = nx < 0 || nx > 1 || ny < 0 || ny > 1;
  // Without hit rectangles the whole shelf takes clicks; with them, only the places they cover do.
  if (!click_through && !hits.empty()) {
    click_through = true;
    for (const HitRect& r : hits)
      if (r.contains(nx, ny)) click_through = false;
  }
  return {near(24), click_through};
}

nlohmann::ordered_json shelf_hover_json(bool inside, std::optional<double> lx, std::optional<double> ly) {
  return {{"inside", inside}, {"lx", lx ? nlohmann::ordered_json(*lx) : nlohmann::ordered_json(nullptr)},
          {"ly", ly ? nlohmann::ordered_json(*ly) : nlohmann::ordered_json(nullptr)}};
}

// Returns a payload only when the page needs telling. `last_at` is set exactly while the page's
// latest news is that the pointer is inside.
std::optional<nlohmann::ordered_json> shelf_hover_step(ShelfHoverReporter& r, std::optional<std::pair<double, double>> point,
                                                       bool left_down, uint64_t now) {
  if (point && finite(point->first) && finite(point->second)) {
    if (left_down) {
      r.pressed = true;
      return std::nullopt;
    }
    // The first point after a release is sent even if the pointer has not moved, since nothing was
    // sent while the button was down.
    const bool was_pressed = std::exchange(r.pressed, false);
    const bool moved = r.last && (std::fabs(point->first - r.last->first) >= 1.5 || std::fabs(point->second - r.last->second) >= 1.5);
    // Movement is measured from the last point sent, not the last seen, so slow drift adds up:
    // steps of 0.6 are reported at the third, 1.8 away.
    if (!r.last_at || was_pressed || (now - *r.last_at >= 16 && moved)) {
      r.last = point;
      r.last_at = now;
      return shelf_hover_json(true, round_tenth(point->first), round_tenth(point->second));
    }
    return std::nullopt;
  }
  r.pressed = left_down;
  // Leaving is reported once; later rounds outside find `last_at` empty and stay silent.
  if (!r.last_at) return std::nullopt;
  r.last_at.reset();
  r.last.reset();
  return shelf_hover_json(false, std::nullopt, std::nullopt);
}

// Decides one round from the inputs and the timers in `m`. Only a shelf that was revealed
// automatically and is not pinned is ever hidden here.
ShelfRevealAction shelf_reveal_step(ShelfRevealMachine& m, const ShelfRevealInput& in) {
  const auto act = [&](ShelfRevealAction a) {
    // Every show or hide blocks arming for 650 ms, so after a hide at 1000 the earliest plain show
    // is at 1830: arming from 1650, then 180 ms.
    m.cool_down_until = in.now + 650;
    return a;
  };
  if (!in.feature_on || in.busy) {
    m.arming = m.leaving = m.holding = false;
    // Being switched off or busy hides at once, with no leaving delay.
    if (in.handled && in.auto_revealed && !in.pinned) return act(ShelfRevealAction::kHide);
    return ShelfRevealAction::kNone;
  }
  if (in.handled) {
    m.arming = false;
    if (in.top_edge_reveal && in.auto_revealed && !in.pinned) {
      // A requested hold keeps the shelf out for up to 3500 ms although the pointer is not near
      // it.
      if (in.reveal_hold && !m.holding) {
        m.holding = true;
        m.hold_until = in.now + 3500;
      }
      if (in.in_keep_zone) {
        // Reaching the shelf ends the hold for good; from then on the shorter leaving delay
        // applies.
        m.leaving = m.holding = false;
        return ShelfRevealAction::kNone;
      }
      // No hide happens while the button is down, even after a hold has run out, and the leaving
      // delay starts afresh on release.
      if (in.left_down) {
        m.leaving = false;
        return ShelfRevealAction::kNone;
      }
      if (m.holding) {
        if (in.now < m.hold_until) return ShelfRevealAction::kNone;
        m.holding = m.leaving = false;
        return act(ShelfRevealAction::kHide);
      }
      if (!m.leaving) {
        m.leaving = true;
        m.leaving_at = in.now;
      }
      // The pointer must stay away for 420 ms without a break; a return to the keep zone clears
      // `leaving` and restarts the count.
      if (in.now - m.leaving_at >= 420) {
        m.leaving = false;
        return act(ShelfRevealAction::kHide);
      }
      return ShelfRevealAction::kNone;
    }
    m.leaving = m.holding = false;
    return ShelfRevealAction::kNone;
  }
  m.leaving = m.holding = false;
  if (in.top_edge_reveal && in.now >= m.cool_down_until && in.in_reveal_zone) {
    if (!m.arming) {
      m.arming = true;
      m.arming_at = in.now;
    }
    // The pointer has to rest in the zone, 120 ms with the button down and 180 ms without; leaving
    // it earlier drops `arming` and the wait begins again.
    if (in.now - m.arming_at >= (in.left_down ? 120u : 180u)) {
      m.arming = false;
      return act(ShelfRevealAction::kShow);
    }
    return ShelfRevealAction::kNone;
  }
  m.arming = false;
  return ShelfRevealAction::kNone;
}

// The zone is the middle of the monitor's top edge: on a monitor spanning 0..1920, 0.24 to 0.76 is
// about x = 461 to 1459.
bool shelf_in_reveal_zone(const ShelfMonitor& m, ScreenPoint c, bool left_down) {
  if (m.bounds.width() <= 1) return false;
  const double s = std::max(m.scale, 0.1);
  const double rx = (c.x - static_cast<double>(m.bounds.left)) / static_cast<double>(m.bounds.width());
  const double top = m.bounds.top, work_top = m.work_top, cy = c.y;
  // A work area starting more than 10 scaled px below the monitor's top is taken as a taskbar
  // there.
  const bool top_taskbar = work_top > top + 10 * s;
  // With the button down the whole depth of a top taskbar counts, not just its two edges.
  if (left_down)
    return rx >= 0.24 && rx <= 0.76 && cy >= top - 8 * s && cy <= (top_taskbar ? work_top + 10 * s : top + 12 * s);
  if (rx >= 0.24 && rx <= 0.76 && std::fabs(cy - top) <= 8 * s) return true;
  // The taskbar's lower edge reveals too, but over a narrower middle band.
  return top_taskbar && rx >= 0.34 && rx <= 0.66 && cy >= work_top - 3 * s && cy <= work_top + 5 * s;
}

bool shelf_in_keep_zone(const ShelfMonitor& m, ScreenPoint c, const std::optional<WindowRectRecord>& shelf, bool popover) {
  const double s = std::max(m.scale, 0.1);
  if (shelf && finite(shelf->x) && finite(shelf->y) && finite(shelf->width) && finite(shelf->height) &&
      shelf->width > 1 && shelf->height > 1) {
    const double k = finite(shelf->scale) && shelf->scale > 0.1 ? shelf->scale : 1.0;
    // The margin around the shelf is 48 scaled px, 36 below it.
    return c.x >= shelf->x - 48 * k && c.x <= shelf->x + shelf->width + 48 * k && c.y >= shelf->y - 48 * k &&
           c.y <= shelf->y + shelf->height + 36 * k;
  }
  // Without a usable rectangle the area is estimated around the monitor's centre, reaching deeper
  // below the work area's top while the popover is open.
  const double centre = m.bounds.left + static_cast<double>(m.bounds.width()) / 2;
  return std::fabs(c.x - centre) <= 388 * s && c.y >= m.bounds.top - 6 * s &&
         c.y <= m.work_top + (popover ? 620 : 272) * s;
}

// Returns true while a drop hover is held or the pointer is near the shelf or in one of the zones.
// Window, rectangle and click-through are handled before the reveal decision, which uses the
// rectangle read here.
bool shelf_round_step(const WindowCtl& ctl, WindowSystem& windows, ShelfLoopState& loop, uint64_t now,
                      const std::optional<PointerState>& pointer, bool pet_busy) {
  WindowCtlState& state = *ctl.state;
  WindowCtlHost& host = *ctl.host;
  const bool feature = state.shelf_enabled.load();
  const bool top_edge = feature && state.top_edge_reveal.load();
  const bool left = pointer && pointer->left;
  bool active = false, handled = false;
  const auto leave = [&] {
    if (auto payload = shelf_hover_step(loop.hover, std::nullopt, left, now))
      host.emit_to(kShelfLabel, "file-shelf-cursor-hover", *payload);
  };
  const auto make_interactive = [&] {
    if (state.shelf_click_through_applied.exchange(false))
      set_window_click_through(host, windows, kShelfLabel, true, false);
  };
  NativeWindow shelf = kNoWindow;
  if (state.shelf_open.load()) {
    shelf = host.native_window(kShelfLabel);
    // The state says open but the window is gone; `handled` stays false, so this round treats the
    // shelf as closed.
    if (shelf == kNoWindow) run_task(&ShelfTasks::mark_closed, "mark-closed");
  }
  std::optional<WindowRectRecord> rect;
  if (shelf != kNoWindow) {
    handled = true;
    rect = state.shelf_window_rect.get();
    if (!rect || static_cast<int64_t>(now) - loop.last_rect_refresh >= static_cast<int64_t>(kShelfRectRefreshMs)) {
      run_task(&ShelfTasks::cache_rect, "cache-rect");
      loop.last_rect_refresh = static_cast<int64_t>(now);
      // Read again because the task is expected to have replaced the record; it may still be
      // empty.
      rect = state.shelf_window_rect.get();
    }
    if (!state.shelf_clothesline.load()) {
      if (loop.hover.last_at) leave();
      make_interactive();
    } else {
      bool drop_hover = state.shelf_drop_hover.load();
      // A drop hover with the button up is stale once it has lasted 350 ms; a press in between
      // restarts the count. An unknown pointer counts as button up.
      if (drop_hover && !left) {
        if (!loop.drop_grace_since) loop.drop_grace_since = now;
        if (now - *loop.drop_grace_since >= kDropGraceMs) {
          state.shelf_drop_hover.store(false);
          loop.drop_grace_since.reset();
          drop_hover = false;
        }
      } else {
        loop.drop_grace_since.reset();
      }
      std::optional<ScreenPoint> cursor;
      if (rect && pointer) cursor = pointer->position;
      const ShelfTestAnswer test =
          shelf_click_through_test(drop_hover, left, rect, cursor, state.shelf_hit_rects.get());
      const bool applied = state.shelf_click_through_applied.load();
      // The applied flag changes only when the call succeeds, so a failed switch is tried again
      // next round.
      if (test.click_through != applied &&
          set_window_click_through(host, windows, kShelfLabel, applied, test.click_through))
        state.shelf_click_through_applied.store(test.click_through);
      active = active || test.active;
      // While a drag leaves the shelf or a drop hovers over it, the page is told once that the
      // pointer has left.
      if (state.shelf_drag_out.load() || drop_hover) {
        if (loop.hover.last_at) leave();
      } else if (cursor && rect && finite(rect->scale) && rect->scale > 0 && rect->width > 1 && rect->height > 1) {
        // Screen pixels become page units here: 150 px from the left edge at scale 1.5 is 100. Up
        // to 16 units outside still counts as hovering.
        const double lx = (cursor->x - rect->x) / rect->scale, ly = (cursor->y - rect->y) / rect->scale;
        std::optional<std::pair<double, double>> point;
        if (lx >= -16 && lx <= rect->width / rect->scale + 16 && ly >= -16 && ly <= rect->height / rect->scale + 16) {
          point = std::make_pair(lx, ly);
          active = true;
        }
        if (auto payload = shelf_hover_step(loop.hover, point, left, now))
          host.emit_to(kShelfLabel, "file-shelf-cursor-hover", *payload);
      }
    }
  } else {
    if (loop.hover.last_at) leave();
    // The flag is lowered even without a window, so the next shelf window does not inherit it.
    if (state.shelf_click_through_applied.exchange(false) && host.native_window(kShelfLabel) != kNoWindow)
      set_window_click_through(host, windows, kShelfLabel, true, false);
    loop.drop_grace_since.reset();
    state.shelf_drop_hover.store(false);
  }

  if (!handled && !top_edge) return active;
  if (!pointer) return active;
  const ScreenPoint c = pointer->position;
  // The monitor is looked up again after 2000 ms, or at once when the pointer leaves its bounds.
  if (!loop.monitor || !loop.monitor_at || now - *loop.monitor_at >= kMonitorCacheMs || !loop.monitor->bounds.contains(c)) {
    const auto monitors = windows.monitors();
    const MonitorInfo* found = nullptr;
    for (const MonitorInfo& m : monitors)
      if (m.bounds.contains(c)) found = &m;
    // Declared outside the branch because `found` may point into it until the cached copy is made.
    std::optional<MonitorInfo> pet_monitor;
    if (!found) {
      // With the pointer on no monitor, the pet's monitor is used, then the primary one.
      if (const auto r = state.pet_window_rect.get())
        pet_monitor = monitor_of_rect(monitors, ScreenRect{static_cast<int32_t>(r->x), static_cast<int32_t>(r->y),
                                                           static_cast<int32_t>(r->x + r->width), static_cast<int32_t>(r->y + r->height)});
      if (pet_monitor) found = &*pet_monitor;
      else found = primary_monitor(monitors);
    }
    if (!found) return active;
    loop.monitor = ShelfMonitor{found->bounds, found->work.top, std::max(found->scale, 0.1)};
    loop.monitor_at = now;
  }
  const bool reveal_zone = shelf_in_reveal_zone(*loop.monitor, c, left);
  const bool keep_zone = shelf_in_keep_zone(*loop.monitor, c, rect, state.shelf_popover_open.load());
  if (reveal_zone || (handled && keep_zone)) active = true;
  ShelfRevealInput in;
  in.now = now;
  in.feature_on = feature;
  in.top_edge_reveal = top_edge;
  in.handled = handled;
  in.auto_revealed = state.shelf_auto_reveal.load();
  // The request is consumed only while the shelf window exists, so one made before it appears is
  // kept for a later round.
  in.reveal_hold = handled && state.shelf_reveal_hold.exchange(false);
  // An open popover counts as pinned, so the shelf is not hidden from under it.
  in.pinned = state.shelf_pinned.load() || state.shelf_popover_open.load();
  in.busy = pet_busy || state.stream_capture_mode.load() || state.passthrough_in_force();
  in.left_down = left;
  in.in_reveal_zone = reveal_zone;
  in.in_keep_zone = keep_zone;
  switch (shelf_reveal_step(loop.reveal, in)) {
    case ShelfRevealAction::kShow:
      // Set before the task runs: this mark is what lets later rounds hide the shelf again.
      state.shelf_auto_reveal.store(true);
      run_task(&ShelfTasks::reveal, "reveal");
      break;
    case ShelfRevealAction::kHide:
      state.shelf_auto_reveal.store(false);
      run_task(&ShelfTasks::hide, "hide");
      break;
    case ShelfRevealAction::kNone:
      break;
  }
  return active;
}

}  // namespace pawvella
