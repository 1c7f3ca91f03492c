#include "window_ctl/passthrough.h"

#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/pet_window.h"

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

}  // namespace

bool rect_covers_monitor(const ScreenRect& w, const ScreenRect& m) {
  if (m.width() < 320 || m.height() < 240) return false;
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
    if (!safe) force_off(host, state);
    return false;
  }
  check.last_check = now;
  const bool fullscreen = foreground_is_fullscreen(windows);
  const bool changed = fullscreen != check.fullscreen;
  if (changed) {
    check.fullscreen = fullscreen;
    if (!fullscreen) host.schedule_surface_recovery("fullscreen_exit", false, false);
  }
  if (safe && fullscreen)
    turn_on(ctl, windows);
  else
    force_off(host, state);
  return changed;
}

void set_game_safe_mode(const WindowCtl& ctl, std::atomic<bool>* input_game_safe, bool enabled) {
  ctl.state->game_safe_mode.store(enabled);
  if (input_game_safe) input_game_safe->store(enabled);
  if (!enabled && ctl.state->game_passthrough.exchange(false)) announce(*ctl.host, false);
  ctl.host->refresh_tray();
}

}  // namespace pawvella
