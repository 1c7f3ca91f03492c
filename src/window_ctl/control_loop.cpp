/*
 * Runs pet-window control as rounds on a thread of its own: read the pointer and shared state,
 * decide whether the pet takes clicks, apply that, then sleep for the time the round returns. The
 * order inside a round matters: the probe feeds the lock button, whose output feeds the
 * click-through decision and the region. An unseen pet gets a shorter round that hides the button
 * and serves the shelf. Transparency and layering work after a click-through switch is posted to
 * the main thread.
 */
#include "window_ctl/control_loop.h"

#include <cmath>

#include "system/window_walk.h"
#include "util/log.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/lock_ui.h"
#include "window_ctl/pet_window.h"

namespace pawvella {

// Milliseconds since the clock's epoch, unlike the round's `now`, which counts from the loop's
// start; the two must not be compared.
double clock_ms(Clock& clock) {
  return std::chrono::duration<double, std::milli>(clock.now().time_since_epoch()).count();
}

// True for a short while after a release, near where it happened. The first miss in time or
// distance clears the record, so coming back to the spot does not revive the grace. The radius
// grows with the scale but does not shrink below scale 1.
bool release_grace_active(WindowCtlState& state, double now_ms, double x, double y, double scale) {
  return state.pointer_release.with([&](std::optional<PointerRelease>& release) {
    if (!release) return false;
    const double radius = kReleaseGracePx * std::max(scale, 1.0);
    if (now_ms - release->at <= kReleaseGraceMs && std::hypot(x - release->x, y - release->y) <= radius) return true;
    release.reset();
    return false;
  });
}

// Maps a position, in the same unit as the rectangle's size, to 0..1. A point past the edge is
// clamped to it: x 450 in a window 400 wide gives nx 1.
std::optional<PetFileDragHit> handle_pet_file_drag(WindowCtlState& state, double x, double y) {
  const auto rect = state.pet_window_rect.get();
  if (!rect || !std::isfinite(x) || !std::isfinite(y) || !(rect->width > 0) || !(rect->height > 0) ||
      !std::isfinite(rect->height))
    return std::nullopt;
  PetFileDragHit hit;
  hit.nx = std::clamp(x / rect->width, 0.0, 1.0);
  hit.ny = std::clamp(y / rect->height, 0.0, 1.0);
  hit.in_hit = in_widened_hit_rects(state.hit_rects.get(), hit.nx, hit.ny);
  return hit;
}

// Keeper and layering start at 0 because round() passes them milliseconds since `origin_`.
WindowControlLoop::WindowControlLoop(WindowCtl ctl, WindowSystem& windows, TopmostKeeper::Options keeper)
    : ctl_(std::move(ctl)), windows_(windows), origin_(ctl_.host->clock().now()),
      keeper_(ctl_, windows, 0, std::move(keeper)), layering_(ctl_, windows, 0) {}

std::optional<WindowControlLoop::Probe> WindowControlLoop::probe(NativeWindow pet, const std::optional<PointerState>& pointer) {
  WindowCtlState& state = *ctl_.state;
  // The window manager may move the pet after it is shown (placement at start, a panel appearing): the
  // remembered rectangle follows the window's real place every few rounds.
  if (!state.pet_window_rect.get() || ++rounds_since_capture_ >= kRectRefreshRounds) {
    rounds_since_capture_ = 0;
    capture_pet_window_rect(state, windows_, pet);
  }
  auto rect = state.pet_window_rect.get();
  // No probe makes decide_click_through keep the pet interactive, unless passthrough or the lock
  // decides first.
  if (!rect || !pointer) return std::nullopt;
  Probe p;
  // With an unusable size nothing can be hit-tested, so the pointer counts as inside and the pet
  // stays clickable; `sized` stays false to keep nx and ny from being used.
  if (!(std::isfinite(rect->width) && std::isfinite(rect->height) && rect->width > 0 && rect->height > 0)) {
    p.inside = true;
    return p;
  }
  // Logical units keep the near margin independent of the scale, and the floor of 0.1 avoids
  // dividing by zero. At scale 2, a pointer 100 px into a 400 px wide window gives ox 50, w 200
  // and nx 0.25.
  const double s = std::max(rect->scale, 0.1);
  const double ox = (pointer->position.x - rect->x) / s, oy = (pointer->position.y - rect->y) / s;
  const double w = rect->width / s, h = rect->height / s;
  p.sized = true;
  p.near = ox >= -kNearLogicalPx && oy >= -kNearLogicalPx && ox <= w + kNearLogicalPx && oy <= h + kNearLogicalPx;
  p.nx = ox / w;
  p.ny = oy / h;
  if (p.nx >= 0 && p.nx <= 1 && p.ny >= 0 && p.ny <= 1)
    for (const HitRect& r : state.hit_rects.get())
      if (r.contains(p.nx, p.ny)) p.inside = true;
  return p;
}

// The windows above the pet are walked again once the cached answer is too old, the foreground
// window has changed or the cursor has moved beyond the tolerance.
bool WindowControlLoop::occluded(NativeWindow pet, ScreenPoint cursor, uint64_t now) {
  const NativeWindow fg = windows_.foreground();
  if (occlusion_ && now - occlusion_->at < kOcclusionCacheMs && occlusion_->foreground == fg &&
      std::abs(int64_t{cursor.x} - occlusion_->point.x) <= kOcclusionCachePx &&
      std::abs(int64_t{cursor.y} - occlusion_->point.y) <= kOcclusionCachePx)
    return occlusion_->answer;
  bool answer = false;
  if (pet != kNoWindow) {
    const auto f = windows_.facts(pet);
    // A pet that cannot be read, is not viewable or is minimised counts as covered.
    answer = !f || !f->viewable || f->minimised || point_occluded_by_higher_window(windows_, pet, kNoWindow, false, cursor);
  }
  occlusion_ = Occlusion{now, fg, cursor, answer};
  return answer;
}

void WindowControlLoop::send_lock_ui(const LockButtonOutput& out, bool locked) {
  if (out == sent_ && locked == sent_locked_) return;
  ctl_.host->emit("passthrough-lock-ui", lock_ui_json(out.visible, out.hovered, locked));
  sent_ = out;
  sent_locked_ = locked;
}

bool WindowControlLoop::out_of_sight(NativeWindow pet) {
  WindowCtlState& state = *ctl_.state;
  // A pet covered in passthrough is left to the full round until it is click-through.
  if (fullscreen_.pet_covered && state.passthrough_in_force() && state.click_through_applied.load()) return true;
  // Unknown facts do not count as unseen, so the full round goes on.
  const auto f = windows_.facts(pet);
  return f && (!f->viewable || f->minimised);
}

std::chrono::milliseconds WindowControlLoop::unseen_round(uint64_t now) {
  WindowCtlState& state = *ctl_.state;
  const bool locked = state.lock_click_through.load();
  // Stepping with `active` false returns the machine to idle, which takes a shown button off the
  // page.
  send_lock_ui(lock_button_ui_step(machine_, {now, false, locked}), locked);
  // The shelf still wants the cursor while it is open, and for the top-edge reveal (none in passthrough).
  const bool open = state.shelf_open.load();
  const bool reveal = state.shelf_enabled.load() && state.top_edge_reveal.load() && !state.passthrough_in_force();
  const auto pointer = open || reveal ? windows_.pointer() : std::nullopt;
  const bool shelf_active = shelf_round_step(ctl_, windows_, shelf_, now, pointer, false);
  return shelf_active ? kActiveRound : open ? kIdleRound : kUnseenRound;
}

void WindowControlLoop::apply(NativeWindow pet, const std::optional<std::vector<ScreenRect>>& region) {
  WindowCtlState& state = *ctl_.state;
  // Read before the region is set, to tell a real switch from a region that just changed shape.
  const bool was = state.click_through_applied.load();
  if (!set_pet_input_region(windows_, state, pet, region)) return;
  const bool became_interactive = was && !region;
  if (was == region.has_value()) return;  // the region followed the pet: nothing else changed
  const bool on_top = state.always_on_top.load();
  if (!on_top && !became_interactive) return;
  WindowCtl ctl = ctl_;
  // Runs later on the main thread with a copy of `ctl`, so always-on-top is read again there: it
  // may have been switched off in between.
  ctl_.host->run_on_main([ctl, became_interactive, on_top] {
    if (became_interactive) ctl.host->reapply_webview_transparency(kPetLabel);
    if (on_top && ctl.state->always_on_top.load()) apply_pet_layering(ctl, ctl.host->main_windows(), true);
  });
}

std::vector<ScreenRect> WindowControlLoop::click_region(const LockButtonOutput& button) const {
  const WindowCtlState& state = *ctl_.state;
  PetRegionInput in;
  if (const auto rect = state.pet_window_rect.get()) {
    in.width = rect->width;
    in.height = rect->height;
  }
  in.passthrough = state.passthrough_in_force();
  in.locked = state.lock_click_through.load();
  in.hit_rects = state.hit_rects.get();
  in.button_rects = state.lock_button_rects.get();
  in.button = button;
  return pet_click_region(in);
}

std::chrono::milliseconds WindowControlLoop::round() {
  WindowCtlState& state = *ctl_.state;
  WindowCtlHost& host = *ctl_.host;
  const auto since = host.clock().now() - origin_;
  const uint64_t now = static_cast<uint64_t>(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));

  // Comes before the pet lookup, so full-screen passthrough is tracked even with no pet window.
  const bool fullscreen_changed = passthrough_step(ctl_, windows_, fullscreen_, now);
  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) {
    state.pet_out_of_sight.store(false);
    return kIdleRound;
  }
  if (pet != last_pet_) {
    // A new native window starts with its whole input region.
    last_pet_ = pet;
    state.click_through_applied.store(false);
    occlusion_.reset();
  }
  keeper_.step(now, fullscreen_changed);
  layering_.step(now);
  const bool unseen = out_of_sight(pet);
  state.pet_out_of_sight.store(unseen);
  if (unseen) return unseen_round(now);

  const bool stream = state.stream_capture_mode.load();
  const bool on_top = state.always_on_top.load();
  const bool pt = state.passthrough_in_force();
  const bool locked = state.lock_click_through.load();
  const bool hover_drag = state.passthrough_hover_drag.load();
  const bool docked = pet_edge_dock_active(state);
  const auto pointer = windows_.pointer();
  const bool any_button = pointer && pointer->any_button();
  const bool left = pointer && pointer->left;

  // A press whose release was missed would keep the pet busy; it is cleared once no button has
  // been seen down for kStalePressMs. A button down, a drag or an unreadable pointer restarts the
  // wait.
  if (state.pointer_pressed.load() && !state.dragging.load() && pointer && !any_button) {
    if (!stale_press_since_) stale_press_since_ = now;
    if (now - *stale_press_since_ >= kStalePressMs) state.pointer_pressed.store(false);
  } else {
    stale_press_since_.reset();
  }
  const bool pressed = state.pointer_pressed.load();

  const bool drop_assist = (state.recycle_enabled.load() || state.shelf_enabled.load()) && !locked && !pt && !stream && !docked;
  bool files_hovering = false;
  // The hover ends at once when drop assist goes off. When just the left button comes up it
  // lingers for kFileDragGraceMs, and a press within that time cancels the count.
  if (state.file_drag_hover.load()) {
    if (drop_assist && left) {
      files_hovering = true;
      file_grace_since_.reset();
    } else {
      if (!file_grace_since_) file_grace_since_ = now;
      if (drop_assist && now - *file_grace_since_ < kFileDragGraceMs) {
        files_hovering = true;
      } else {
        state.file_drag_hover.store(false);
        file_grace_since_.reset();
      }
    }
  } else {
    file_grace_since_.reset();
  }
  const bool busy = pressed || state.dragging.load() || files_hovering;
  // The exchange takes the mark, so one change resets the button machine once and a mark set later
  // is left for the next round.
  const bool dirty = state.lock_ui_dirty.exchange(false);

  std::optional<Probe> probed;
  // Passthrough, and the lock without hover drag, are decided without the cursor, so the probe is
  // skipped.
  if (!pt && !(locked && !hover_drag)) probed = probe(pet, pointer);
  bool is_occluded = false;
  // A probe exists only when there is a pointer, so the dereference holds.
  if (!on_top && probed && probed->near) is_occluded = occluded(pet, pointer->position, now);

  const bool offered = hover_drag && !docked && !pt && !is_occluded && (on_top || !stream);
  bool over_button = false, button_down = false;
  // Uses the phase and look from the previous round, because those are what the page was last told
  // to draw.
  if (offered && machine_.phase == LockButtonPhase::kShown && probed && probed->sized) {
    const LockButtonRects rects = state.lock_button_rects.get();
    const std::optional<HitRect> button = sent_.hovered && rects.expanded ? rects.expanded : rects.collapsed;
    over_button = button && button->contains(probed->nx, probed->ny);
  }
  const bool inside = probed && probed->inside;
  if (offered && (over_button || inside || sent_.visible)) button_down = any_button;

  const LockButtonOutput out = lock_button_ui_step(
      machine_, {now, offered, locked, inside, over_button, button_down, busy, dirty});
  send_lock_ui(out, locked);

  ClickThroughInput in;
  in.passthrough = pt;
  in.locked = locked;
  in.probe = probed.has_value();
  in.busy = busy;
  in.near = probed && probed->near;
  in.inside = inside;
  in.occluded = is_occluded;
  in.over_button = over_button;
  in.button_visible = out.visible;
  in.button_hovered = out.hovered;
  in.file_drop_possible = drop_assist && left;
  in.in_widened_hit = probed && probed->sized && in_widened_hit_rects(state.hit_rects.get(), probed->nx, probed->ny);
  const double scale = [&] {
    const auto r = state.pet_window_rect.get();
    return r ? r->scale : 1.0;
  }();
  const ClickThroughDecision decision = decide_click_through(in, [&] {
    return pointer && release_grace_active(state, clock_ms(host.clock()), pointer->position.x, pointer->position.y, scale);
  });
  // Click-through leaves the pet window taking the pointer where the page draws something clickable, so a
  // click that comes with the pointer reaches the pet before a round has seen the pointer there.
  const bool applied = state.click_through_applied.load();
  // No decision keeps the present state. While click-through is on, the region is recomputed and
  // applied just when it differs, so a moved hit rectangle or a button that appears is followed.
  if (decision.click_through.value_or(applied)) {
    std::vector<ScreenRect> region = click_region(out);
    if (!applied || region != state.pet_input_region.get()) apply(pet, std::move(region));
  } else if (applied) {
    apply(pet, std::nullopt);
  }

  const bool shelf_active = shelf_round_step(ctl_, windows_, shelf_, now, pointer, busy);
  return decision.active || shelf_active ? kActiveRound : kIdleRound;
}

// Has no exit condition; each round picks the wait before the next.
void WindowControlLoop::run() {
  for (;;) ctl_.host->clock().sleep_for(round());
}

// True means the thread started. The window system is opened on that thread, so a failure there is
// logged and not returned.
bool start_window_control_loop(const WindowCtl& ctl) {
  WindowCtl copy = ctl;
  return ctl.host->spawn("pet-window-loop", [copy] {
    auto windows = copy.host->open_window_system();
    if (!windows) {
      log_line("the window-control loop cannot reach the window system; the pet window stays as it is");
      return;
    }
    WindowControlLoop(copy, *windows).run();
  });
}

}  // namespace pawvella
