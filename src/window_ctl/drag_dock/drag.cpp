/*
 * Runs a drag of the pet from press to drop. The begin call checks that it may start, fills a
 * DragContext and starts a thread whose loop follows the cursor, notes a candidate edge in the
 * dock record and reports speed to the page. The drop is then docked or settled once, by the end
 * call or by the loop, whichever comes first. Two counters keep order: drag_generation retires a
 * loop whose drag was ended or replaced elsewhere, and session numbers with their high-water mark
 * keep late calls from touching a newer drag.
 */
#include "window_ctl/drag_dock/drag.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "util/log.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/lock_ui.h"
#include "window_ctl/pet_geometry.h"

namespace pawvella {
namespace {

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }
int32_t sat_round(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(std::round(v), INT32_MIN, INT32_MAX));
}
double clamp_grab(double v) { return std::isfinite(v) ? std::clamp(v, 0.02, 0.98) : 0.5; }

// Raises the target and does not lower it. A failed exchange reloads `seen`, so the loop also ends
// when another thread has stored something as high.
void atomic_max(std::atomic<uint64_t>& target, uint64_t value) {
  uint64_t seen = target.load();
  while (seen < value && !target.compare_exchange_weak(seen, value)) {
  }
}

// Takes `active_drag_session` for `sid` unless a newer session holds it; false for an older call.
bool take_session(WindowCtlState& state, uint64_t sid) {
  if (state.active_drag_session.load() > sid) return false;
  // A newer session can arrive between the load and this exchange. It is put back only into an
  // empty slot, so one stored meanwhile is not overwritten.
  const uint64_t taken = state.active_drag_session.exchange(0);
  if (taken > sid) {
    uint64_t expected = 0;
    state.active_drag_session.compare_exchange_strong(expected, taken);  // put the newer one back
    return false;
  }
  return true;
}

bool left_down(WindowSystem& windows) {
  const auto p = windows.pointer();
  return p && p->left;
}

}  // namespace

// Gives a smoothed speed in window widths per second, measured against the newest sample 28 to 56
// ms old, or the oldest stored one if none fits. Both axes are divided by the width: 40 px in
// 0.040 s with a 200 px window is 40 / (0.040 * 200) = 5.
std::pair<double, double> DragVelocityTracker::update(double t, double x, double y, double width) {
  const double dt = has_previous_ ? std::clamp(t - previous_t_, 0.001, 0.12) : 0.005;
  has_previous_ = true;
  previous_t_ = t;
  samples_[next_] = {t, x, y};
  next_ = (next_ + 1) % samples_.size();
  count_ = std::min(count_ + 1, samples_.size());
  const Sample* reference = nullptr;
  for (size_t i = 0; i < count_; ++i) {
    const Sample& s = samples_[(next_ + samples_.size() - 1 - i) % samples_.size()];
    const double age = t - s.t;
    if (age >= 0.028 && age <= 0.056) {
      reference = &s;
      break;
    }
  }
  if (!reference) reference = &samples_[(next_ + samples_.size() - count_) % samples_.size()];
  const double age = t - reference->t;
  double rx = 0, ry = 0;
  // Over less than 12 ms the quotient would be mostly noise, so the raw speed stays 0.
  if (age >= 0.012) {
    const double scale = std::max(age, 0.004) * std::max(width, 1.0);
    rx = std::clamp((x - reference->x) / scale, -6.0, 6.0);
    ry = std::clamp((y - reference->y) / scale, -6.0, 6.0);
  }
  // The weight follows the elapsed time, so uneven steps smooth alike: 8 ms gives 1 - e^(-8/48),
  // about 0.15.
  const double a = 1 - std::exp(-dt / 0.048);
  vx_ += a * (rx - vx_);
  vy_ += a * (ry - vy_);
  return {std::fabs(vx_) < 0.018 ? 0.0 : vx_, std::fabs(vy_) < 0.018 ? 0.0 : vy_};
}

nlohmann::ordered_json drag_motion_json(bool dragging, double vx, double vy, uint64_t session,
                                        std::optional<PetDockEdge> preview, bool native) {
  return {{"dragging", dragging}, {"vx", round3(vx)},         {"vy", round3(vy)},
          {"sessionId", session}, {"previewEdge", edge_json(preview)}, {"native", native}};
}

void emit_pet_drag_motion(WindowCtlHost& host, uint64_t session) {
  host.emit("pet-drag-motion", drag_motion_json(false, 0, 0, session, std::nullopt, session == 0));
}

void begin_pet_drag(const WindowCtl& ctl, WindowSystem& windows, double grab_nx, double grab_ny,
                    std::optional<uint64_t> session) {
  WindowCtlHost& host = *ctl.host;
  WindowCtlState& state = *ctl.state;
  const uint64_t sid = session.value_or(0);
  // A repeated begin is ignored while a drag runs with the button held, unless this call brings a
  // session and the running drag has one too; then the new one may take over.
  if (state.dragging.load() && left_down(windows) && !(session && state.active_drag_session.load() != 0)) return;
  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) return;
  // A refusal still sends the end event for its session, so the page is not left with a drag that
  // did not start.
  const auto refuse = [&] {
    state.dragging.store(false);
    state.pointer_pressed.store(false);
    emit_pet_drag_motion(host, sid);
  };
  // A session at or below the high-water mark has already been ended, so a begin that arrives
  // after its own end starts nothing.
  const auto refused = [&] {
    return (sid != 0 && sid <= state.drag_session_high_water.load()) || state.drag_blocked() || !left_down(windows);
  };
  if (refused()) return refuse();

  // The grab point is a fraction of the window: a cursor 50 px into a 200 px window is 0.25.
  // Finite arguments are used first, then the live cursor, and the centre if neither serves.
  double gx = 0.5, gy = 0.5;
  if (std::isfinite(grab_nx) && std::isfinite(grab_ny)) {
    gx = std::clamp(grab_nx, 0.02, 0.98);
    gy = std::clamp(grab_ny, 0.02, 0.98);
  } else if (const auto p = windows.pointer(); p) {
    if (const auto f = windows.facts(pet); f && f->rect) {
      const double w = f->rect->width() == 0 ? 1.0 : static_cast<double>(f->rect->width());
      const double h = f->rect->height() == 0 ? 1.0 : static_cast<double>(f->rect->height());
      gx = std::clamp((p->position.x - f->rect->left) / w, 0.02, 0.98);
      gy = std::clamp((p->position.y - f->rect->top) / h, 0.02, 0.98);
    }
  }
  const PetGeometry g = read_window_geometry(windows, pet);
  std::optional<IntPoint> position;
  if (g.rect) position = IntPoint{g.rect->left, g.rect->top};
  // Asked again, since the button may have come up or dragging been blocked during the window
  // reads above.
  if (refused()) return refuse();

  const bool began_docked = state.dock.with([&](DockRecord& d) {
    ++d.move_generation;
    d.preview_edge.reset();
    if (!d.edge) {
      d.drag_origin = position;
      return false;
    }
    d.edge.reset();
    // A drag out of a dock keeps the older free position as its origin; the docked one would make
    // a later undock return to the edge.
    d.drag_origin = d.pre_dock ? d.pre_dock : position;
    return true;
  });
  DragContext ctx;
  ctx.pet = pet;
  // Raised before dragging is set, so a loop left from an earlier drag sees a foreign number and
  // stops instead of following this one.
  ctx.generation = ++state.drag_generation;
  state.active_drag_session.store(sid);
  state.pointer_pressed.store(true);
  state.dragging.store(true);
  if (set_window_click_through(host, windows, kPetLabel, state.click_through_applied.load(), false))
    state.click_through_applied.store(false);
  if (began_docked) emit_pet_dock_changed(ctl);
  host.emit("pet-drag-motion", drag_motion_json(true, 0, 0, sid, std::nullopt, !session));
  ctx.scale = g.scale;
  ctx.grab_x = gx;
  ctx.grab_y = gy;
  ctx.session = sid;
  ctx.start_position = position;
  if (g.rect) ctx.start_size = std::make_pair(g.rect->width(), g.rect->height());
  ctx.began_docked = began_docked;
  ctx.native = !session;
  WindowCtl copy = ctl;
  const bool started = host.spawn("pet-drag-loop", [copy, ctx] {
    auto own = copy.host->open_window_system();
    if (!own) {
      log_line("the drag thread could not reach the window system; the drag ends");
      // By now a newer drag may have started, and its flags must be left alone.
      if (copy.state->drag_generation.load() == ctx.generation) {
        copy.state->dragging.store(false);
        copy.state->pointer_pressed.store(false);
      }
      return;
    }
    PetDragLoop(copy, *own, ctx).run();
  });
  if (!started) {
    log_line("failed to spawn thread pet-drag-loop; the drag is dropped");
    state.dragging.store(false);
    state.pointer_pressed.store(false);
    state.active_drag_session.store(0);
  }
}

PetViewportInsets end_pet_drag(const WindowCtl& ctl, WindowSystem& windows, std::optional<uint64_t> session) {
  WindowCtlHost& host = *ctl.host;
  WindowCtlState& state = *ctl.state;
  const bool has_pet = host.native_window(kPetLabel) != kNoWindow;
  uint64_t sid = 0;
  if (session && *session != 0) {
    sid = *session;
    // Marked before anything else, so a begin for this session that is still on its way is
    // refused.
    atomic_max(state.drag_session_high_water, sid);
    if (!take_session(state, sid)) {
      if (!has_pet) return {};
      emit_pet_drag_motion(host, sid);
      return pet_viewport_insets(host, windows);
    }
  } else {
    sid = state.active_drag_session.exchange(0);
  }
  // From here the loop's number no longer matches, so its finish() returns and leaves the drop to
  // this call.
  ++state.drag_generation;
  if (!has_pet) {
    finish_pet_drag(ctl, nullptr, sid ? std::optional(sid) : std::nullopt);
    return {};
  }
  // settle_pet_drag sends the end event if a drag was running; if not, a numbered session still
  // gets one here.
  if (!settle_pet_drag(ctl, windows, true, sid) && sid != 0) emit_pet_drag_motion(host, sid);
  return pet_viewport_insets(host, windows);
}

// Session numbers may start again from 1 afterwards: with the mark left at 40, session 1 would be
// refused. drag_generation is counted up and not zeroed, so an old loop cannot match by chance.
void reset_pet_drag_sessions(WindowCtlState& state) {
  ++state.drag_generation;
  state.dragging.store(false);
  state.pointer_pressed.store(false);
  state.file_drag_hover.store(false);
  state.active_drag_session.store(0);
  state.drag_session_high_water.store(0);
  state.pointer_release.set(std::nullopt);
}

// Breaks a drag off without docking and without settle_pet_move. With null `windows` it just
// updates the state and sends nothing.
void finish_pet_drag(const WindowCtl& ctl, WindowSystem* windows, std::optional<uint64_t> session) {
  WindowCtlState& state = *ctl.state;
  WindowCtlHost* host = windows ? ctl.host.get() : nullptr;
  const bool has_pet = host && host->native_window(kPetLabel) != kNoWindow;
  uint64_t sid = 0;
  if (session && *session != 0) {
    sid = *session;
    atomic_max(state.drag_session_high_water, sid);
    if (!take_session(state, sid)) {
      if (has_pet) emit_pet_drag_motion(*host, sid);
      return;
    }
  } else {
    sid = state.active_drag_session.exchange(0);
  }
  const bool was_dragging = state.dragging.exchange(false);
  ++state.drag_generation;
  state.pointer_pressed.store(false);
  state.dock.with([](DockRecord& d) { d.preview_edge.reset(); });
  if (state.drag_blocked()) {
    state.lock_ui_dirty.store(true);
    if (has_pet) emit_passthrough_lock_ui(ctl, *windows);
  }
  if (has_pet && (was_dragging || sid != 0)) emit_pet_drag_motion(*host, sid);
}

bool settle_pet_drag(const WindowCtl& ctl, WindowSystem& windows, bool announce_end, uint64_t session) {
  WindowCtlState& state = *ctl.state;
  // The exchange lets one caller through when the end call and the loop arrive together.
  const bool was_dragging = state.dragging.exchange(false);
  state.pointer_pressed.store(false);
  state.active_drag_session.store(0);
  if (!was_dragging) return false;
  const bool may_dock = state.edge_dock_enabled.load() && !state.drag_blocked();
  std::optional<IntPoint> origin;
  const std::optional<PetDockEdge> edge = state.dock.with([&](DockRecord& d) {
    // The drop uses the edge the loop last stored as preview; it is discarded if docking is off or
    // dragging is blocked.
    const auto chosen = may_dock ? d.preview_edge : std::nullopt;
    d.preview_edge.reset();
    origin = std::exchange(d.drag_origin, std::nullopt);
    return chosen;
  });
  if (!edge) {
    const bool was_docked = state.dock.with([](DockRecord& d) {
      const bool docked = d.edge.has_value();
      d.edge.reset();
      // A free drop ends the dock, so the old return spot goes too.
      d.pre_dock.reset();
      return docked;
    });
    if (was_docked) emit_pet_dock_changed(ctl);
    settle_pet_move(ctl, windows, std::nullopt);
  } else {
    dock_after_drop(ctl, windows, *edge, origin);
  }
  if (state.drag_blocked()) emit_passthrough_lock_ui(ctl, windows);
  if (announce_end) emit_pet_drag_motion(*ctl.host, session);
  return true;
}

// The monitor list is read once and serves the whole drag. A first sample at time 0 gives the
// speed a starting point.
PetDragLoop::PetDragLoop(WindowCtl ctl, WindowSystem& windows, DragContext context)
    : ctl_(std::move(ctl)), windows_(windows), ctx_(context), start_(ctl_.host->clock().now()),
      monitors_(windows.monitors()), last_position_(context.start_position), last_size_(context.start_size) {
  if (const auto p = windows_.pointer(); p && ctx_.start_size)
    tracker_.update(0, p->position.x, p->position.y, static_cast<double>(ctx_.start_size->first));
}

bool PetDragLoop::step(int& sleep_ms) {
  WindowCtlState& state = *ctl_.state;
  sleep_ms = kDragStepMs;
  if (state.drag_blocked() || !state.dragging.load() || state.drag_generation.load() != ctx_.generation) return false;
  const double t = std::chrono::duration<double>(ctl_.host->clock().now() - start_).count();
  const auto pointer = windows_.pointer();
  // A released button is believed only from kButtonTrustSeconds on; an earlier reading does not
  // end the drag.
  if (t >= kButtonTrustSeconds && pointer && !pointer->left) return false;
  if (!pointer) return true;
  const double cx = pointer->position.x, cy = pointer->position.y;
  const MonitorInfo* monitor = monitor_at_point(monitors_, pointer->position);
  if (monitor && std::isfinite(monitor->scale) && monitor->scale > 0.1 && std::fabs(monitor->scale - ctx_.scale) > 0.01)
    ctx_.scale = monitor->scale;
  // Read anew on each step, since the size can change during the drag; if the read fails, the last
  // known size serves.
  if (const auto f = windows_.facts(ctx_.pet); f && f->rect)
    last_size_ = std::make_pair(std::max<int64_t>(f->rect->width(), 1), std::max<int64_t>(f->rect->height(), 1));
  if (!last_size_) {
    sleep_ms = 5;
    return true;
  }
  const double width = static_cast<double>(last_size_->first), height = static_cast<double>(last_size_->second);
  double gx = ctx_.grab_x, gy = ctx_.grab_y;
  // A pet pulled off an edge slides until the cursor holds its centre. Halfway through
  // kDockedGlideSeconds k is 0.75, so a grab at 0.1 has moved to 0.4.
  if (ctx_.began_docked) {
    const double k = 1 - std::pow(1 - std::min(1.0, t / kDockedGlideSeconds), 2);
    gx += (0.5 - gx) * k;
    gy += (0.5 - gy) * k;
  }
  gx = clamp_grab(gx);
  gy = clamp_grab(gy);
  // Keeps the grab point under the cursor: at x 1000, grabbed at 0.25 of 200 px, the left side
  // goes to 950.
  const IntPoint position{sat_round(cx - gx * width), sat_round(cy - gy * height)};
  if (!last_position_ || *last_position_ != position) {
    windows_.move_window(ctx_.pet, {position.x, position.y});
    remember_pet_window_rect(state, position.x, position.y, width, height, ctx_.scale);
    last_position_ = position;
  }
  std::optional<PetDockEdge> candidate;
  // After leaving a dock the preview waits for kDockedPreviewSeconds, as the cursor starts out by
  // the old edge and could pick it again at once.
  if (state.edge_dock_enabled.load() && !state.drag_blocked() && (!ctx_.began_docked || t >= kDockedPreviewSeconds) &&
      monitor) {
    const ScreenRect window{position.x, position.y, static_cast<int32_t>(position.x + last_size_->first),
                            static_cast<int32_t>(position.y + last_size_->second)};
    candidate = preview_dock_edge(cx, cy, window, *monitor, monitors_);
  }
  if (candidate != preview_) {
    // settle_pet_drag takes the edge from this record, so a change must be stored here as well as
    // in preview_.
    state.dock.with([&](DockRecord& d) { d.preview_edge = candidate; });
    preview_ = candidate;
  }
  const auto [vx, vy] = tracker_.update(t, cx, cy, width);
  if (t - last_emit_ >= kDragEmitSeconds) {
    last_emit_ = t;
    ctl_.host->emit("pet-drag-motion", drag_motion_json(true, vx, vy, ctx_.session, preview_, ctx_.native));
  }
  return true;
}

void PetDragLoop::finish() {
  WindowCtlState& state = *ctl_.state;
  // Another number means the drag was ended or replaced elsewhere, and settling here would disturb
  // its successor.
  if (state.drag_generation.load() != ctx_.generation) return;
  state.active_drag_session.store(0);
  settle_pet_drag(ctl_, windows_, true, ctx_.session);
}

void PetDragLoop::run() {
  int sleep_ms = kDragStepMs;
  while (step(sleep_ms)) ctl_.host->clock().sleep_for(std::chrono::milliseconds(sleep_ms));
  finish();
}

}  // namespace pawvella
