/*
 * Compares the foreground window with its monitor at a limited rate and switches passthrough on or
 * off from the result. In passthrough_step the check updates FullscreenCheck, then turn_on or
 * force_off changes the shared flag, and follow_cover comes last because it depends on that flag.
 * The flag changes by atomic exchange, so a switch is announced only by the call that really
 * flipped it, including one made through set_game_safe_mode.
 */
#include "window_ctl/passthrough.h"

#include "system/window_walk.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/pet_window.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

void announce(WindowCtlHost& host, bool on) { host.emit("game-passthrough-changed", nlohmann::ordered_json(on)); }

void force_off(WindowCtlHost& host, WindowCtlState& state) {
  if (state.game_passthrough.exchange(false)) announce(host, false);
}

void turn_on(const WindowCtl& ctl, WindowSystem& windows) {
  if (!ctl.state->game_passthrough.exchange(true)) {
    finish_pet_drag(ctl, &windows, std::nullopt);
    announce(*ctl.host, true);
  }
}

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// The pet's page hidden while covered, visible otherwise; a page hidden with its window (a minigame) is
// left to the window's own show.
void follow_cover(const WindowCtl& ctl, WindowSystem& windows, FullscreenCheck& check, bool checked) {
  bool covered = check.pet_covered;
  // The end of passthrough uncovers the page in any round. While it stays in force, the window
  // stack is walked only in rounds that made a check; the others keep the last answer.
  if (!ctl.state->passthrough_in_force()) {
    covered = false;
  } else if (checked) {
    const NativeWindow pet = ctl.host->native_window(kPetLabel);
    covered = pet != kNoWindow && pet_covered_by_foreground(windows, pet);
    // Forgetting the old answer makes a still covered pet differ from it below, so the new page
    // gets hidden too.
    if (pet != check.checked_pet) check.pet_covered = false;  // a window built again has a new page
    check.checked_pet = pet;
  }
  if (covered == check.pet_covered) return;
  check.pet_covered = covered;
  WindowCtlHost* host = ctl.host.get();
  host->run_on_main([host, covered] {
    if (webview_visibility(kPetLabel).hidden) return;
    host->set_webview_visible(kPetLabel, !covered);
  });
}

}  // namespace

bool pet_covered_by_foreground(WindowSystem& windows, NativeWindow pet) {
  const auto p = windows.facts(pet);
  // An empty rectangle must be refused here, since it could count as contained in a window that
  // hides nothing.
  if (!p || !p->viewable || p->minimised || !p->rect || p->rect->empty()) return false;
  const NativeWindow fg = windows.foreground();
  if (fg == kNoWindow || fg == pet) return false;
  bool covered = false;
  // The walk goes on until it meets the foreground window. If that is not found above the pet
  // within the limit, covered stays false and the page keeps drawing.
  windows.walk_above(pet, kOcclusionWalkLimit, [&](NativeWindow id, const WindowFacts& f) {
    if (id != fg) return true;
    covered = f.viewable && !f.minimised && !f.other_desktop && f.opacity == 255 && f.rect && contains(*f.rect, *p->rect);
    return false;
  });
  return covered;
}

bool rect_covers_monitor(const ScreenRect& w, const ScreenRect& m) {
  if (m.width() < 320 || m.height() < 240) return false;
  // The sums are widened to 64 bits so the 2 px allowance cannot overflow. On a monitor spanning 0
  // to 1920, a window from 2 to 1918 passes across, while one starting at 3 does not.
  return int64_t{w.right} >= int64_t{m.right} - 2 && int64_t{w.top} <= int64_t{m.top} + 2 &&
         int64_t{w.left} <= int64_t{m.left} + 2 && int64_t{w.bottom} >= int64_t{m.bottom} - 2;
}

bool foreground_is_fullscreen(WindowSystem& windows) {
  const NativeWindow fg = windows.foreground();
  if (fg == kNoWindow) return false;
  const auto f = windows.facts(fg);
  if (!f || f->pid == 0 || f->pid == windows.own_pid() || f->shell) return false;
  // X11 has no "Direct3D full screen" notice; a window in the full-screen state stands in for it.
  if (f->fullscreen) return true;
  if (!f->rect) return false;
  const auto monitor = monitor_of_rect(windows.monitors(), *f->rect);
  return monitor && rect_covers_monitor(*f->rect, monitor->bounds);
}

bool passthrough_step(const WindowCtl& ctl, WindowSystem& windows, FullscreenCheck& check, uint64_t now_ms) {
  WindowCtlState& state = *ctl.state;
  WindowCtlHost& host = *ctl.host;
  const int64_t now = static_cast<int64_t>(now_ms);
  const bool safe = state.game_safe_mode.load();
  const int64_t period = static_cast<int64_t>(safe ? kFullscreenCheckSafeMs : kFullscreenCheckOffMs);
  if (now - check.last_check < period) {
    // Runs even between checks, so passthrough does not wait out the longer period after the mode
    // goes off.
    if (!safe) force_off(host, state);
    follow_cover(ctl, windows, check, false);
    return false;
  }
  check.last_check = now;
  const bool fullscreen = foreground_is_fullscreen(windows);
  const bool changed = fullscreen != check.fullscreen;
  if (changed) {
    check.fullscreen = fullscreen;
    // The check also runs with game-safe mode off, because leaving full screen schedules this
    // recovery in either mode.
    if (!fullscreen) host.schedule_surface_recovery("fullscreen_exit", false, false);
  }
  if (safe && fullscreen)
    turn_on(ctl, windows);
  else
    force_off(host, state);
  follow_cover(ctl, windows, check, true);
  return changed;
}

void set_game_safe_mode(const WindowCtl& ctl, std::atomic<bool>* input_game_safe, bool enabled) {
  ctl.state->game_safe_mode.store(enabled);
  if (input_game_safe) input_game_safe->store(enabled);
  if (!enabled && ctl.state->game_passthrough.exchange(false)) announce(*ctl.host, false);
  ctl.host->refresh_tray();
}

}  // namespace pawvella
