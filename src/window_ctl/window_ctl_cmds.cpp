/*
 * Stores the page's settings in the shared state and carries out what must follow at once:
 * layering, the taskbar entry, the lock button's display, the end of a drag or a tray refresh.
 * Most setters also work without a pet window; they then keep the value and skip the window's
 * part.
 */
#include "window_ctl/window_ctl_cmds.h"

#include "window_ctl/control_loop.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/lock_ui.h"
#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

bool has_pet(WindowCtlHost& host) { return host.native_window(kPetLabel) != kNoWindow; }

}  // namespace

void update_hit_rects(WindowCtlState& state, std::vector<HitRect> rects) { state.hit_rects.set(std::move(rects)); }

void update_lock_button_rects(WindowCtlState& state, LockButtonRects rects) { state.lock_button_rects.set(rects); }

// With a pet window the change goes through the layering schedule; without one only the flag is
// stored, which setup_window_ctl later reads when it scales the pet.
void set_always_on_top(const WindowCtl& ctl, bool enabled) {
  if (has_pet(*ctl.host))
    schedule_pet_layering(ctl, enabled, true);
  else
    ctl.state->always_on_top.store(enabled);
  ctl.host->refresh_tray();
}

bool get_game_passthrough_state(const WindowCtlState& state) { return state.passthrough_in_force(); }

void set_file_drop_flags(WindowCtlState& state, bool recycle, bool shelf, std::optional<bool> top_edge_reveal) {
  state.recycle_enabled.store(recycle);
  state.shelf_enabled.store(shelf);
  if (top_edge_reveal) state.top_edge_reveal.store(*top_edge_reveal);
}

void set_stream_capture_mode(const WindowCtl& ctl, bool enabled) {
  ctl.state->stream_capture_mode.store(enabled);
  // Inverted: capture mode gives the pet a taskbar entry, and leaving the mode takes it away.
  if (has_pet(*ctl.host)) ctl.host->set_skip_taskbar(kPetLabel, !enabled);
  ctl.host->refresh_tray();
}

void set_passthrough_hover_drag(const WindowCtl& ctl, WindowSystem& windows, bool enabled) {
  ctl.state->passthrough_hover_drag.store(enabled);
  // Only switching off needs the lock display sent again; without a window the dirty flag keeps
  // that request.
  if (enabled) return;
  if (has_pet(*ctl.host))
    emit_passthrough_lock_ui(ctl, windows);
  else
    ctl.state->lock_ui_dirty.store(true);
}

void set_pointer_pressed(const WindowCtl& ctl, WindowSystem& windows, bool pressed) {
  WindowCtlState& state = *ctl.state;
  // The former value shows whether this is a real release: a second `false` in a row records
  // nothing.
  const bool was = state.pointer_pressed.exchange(pressed);
  const bool out_of_reach = state.drag_blocked();
  if (pressed) {
    state.pointer_release.set(std::nullopt);
    // Click-through is lifted at the press itself. The flag is cleared only when the call
    // succeeds, so it keeps matching the window.
    if (!out_of_reach && has_pet(*ctl.host) && state.click_through_applied.load() &&
        set_window_click_through(*ctl.host, windows, kPetLabel, true, false))
      state.click_through_applied.store(false);
    return;
  }
  if (!was || out_of_reach) return;
  if (const auto p = windows.pointer())
    state.pointer_release.set(PointerRelease{clock_ms(ctl.host->clock()), static_cast<double>(p->position.x),
                                             static_cast<double>(p->position.y)});
}

// Locking drops the recorded release and finishes a running drag, whatever its session; unlocking
// sends the lock display. The tray is refreshed only if the value changed.
void set_lock_click_through(const WindowCtl& ctl, WindowSystem& windows, bool locked) {
  WindowCtlState& state = *ctl.state;
  const bool was = state.lock_click_through.exchange(locked);
  state.lock_ui_dirty.store(true);
  if (locked) {
    state.pointer_release.set(std::nullopt);
    finish_pet_drag(ctl, &windows, std::nullopt);
  } else if (has_pet(*ctl.host)) {
    emit_passthrough_lock_ui(ctl, windows);
  }
  if (was != locked) ctl.host->refresh_tray();
}

}  // namespace pawvella
