/*
 * Turns each pet window event into updates of shared state. Destruction only settles the lifecycle
 * flags; other events may schedule a surface recovery after un-minimising, and all but focus
 * changes and moves during a drag record the rectangle again.
 */
#include "window_ctl/pet_window_events.h"

#include "webview_cache/lifecycle.h"
#include "window_ctl/pet_window.h"
#include "window_ctl/viewport_insets.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {

void on_pet_window_event(const WindowCtl& ctl, const WindowCtlHost::PetWindowEvent& event, bool& was_minimised) {
  using Kind = WindowCtlHost::PetWindowEvent::Kind;
  if (event.kind == Kind::kDestroyed) {
    std::atomic<int>& pending = pet_lifecycle_flags().pending_destroys;
    // Takes one off the count without ever going below zero; a failed exchange reloads `seen`, so
    // the zero check is repeated on the current value.
    int seen = pending.load();
    while (seen > 0 && !pending.compare_exchange_weak(seen, seen - 1)) {
    }
    pet_memory_low_flag().store(false);
    return;
  }
  if (was_minimised && !event.minimised) ctl.host->schedule_surface_recovery("pet_unminimized", false, false);
  was_minimised = event.minimised;
  if (event.kind == Kind::kFocused) return;
  const bool dragging = ctl.state->dragging.load();
  // The positions a drag passes through are the drag's: the pet's rectangle is where it comes to rest.
  if (event.kind == Kind::kMoved && dragging) return;
  WindowSystem& windows = ctl.host->main_windows();
  capture_pet_window_rect(*ctl.state, windows, ctl.host->native_window(kPetLabel));
  if (!dragging) emit_pet_viewport_insets(*ctl.host, windows);
}

}  // namespace pawvella
