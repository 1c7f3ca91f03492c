/*
 * Turns a window's pointer input on or off by its label, and gives the pet window an input shape
 * that is also recorded in the shared state. The lock broadcast builds on the second: it empties
 * the pet's shape first and then emits the JSON, whether or not that request could be sent.
 */
#include "window_ctl/lock_ui.h"

#include "window_ctl/layering/layering.h"
#include "window_ctl/pet_window.h"

namespace pawvella {

nlohmann::ordered_json lock_ui_json(bool visible, bool hovered, bool locked) {
  return {{"visible", visible}, {"btnHovered", hovered}, {"locked", locked}};
}

bool set_window_click_through(WindowCtlHost& host, WindowSystem& windows, const std::string& label, bool was_applied,
                              bool click_through) {
  const NativeWindow window = host.native_window(label);
  if (window == kNoWindow || !windows.set_click_through(window, click_through)) return false;
  if (!click_through && was_applied) {
    // The label is copied into the queued step, but the host is held as a plain pointer, so it
    // must outlive the main-thread queue.
    WindowCtlHost* h = &host;
    host.run_on_main([h, label] { h->reapply_webview_transparency(label); });
  }
  return true;
}

bool set_pet_input_region(WindowSystem& windows, WindowCtlState& state, NativeWindow pet,
                          const std::optional<std::vector<ScreenRect>>& region) {
  if (pet == kNoWindow) return false;
  const bool sent = !region           ? windows.set_click_through(pet, false)
                    : region->empty() ? windows.set_click_through(pet, true)
                                      : windows.set_input_region(pet, *region);
  if (!sent) return false;
  // Written only after a sent request. No region and an empty one both store an empty list;
  // click_through_applied tells them apart, and it is also true for a partial region.
  state.pet_input_region.set(region.value_or(std::vector<ScreenRect>{}));
  state.click_through_applied.store(region.has_value());
  return true;
}

void emit_passthrough_lock_ui(const WindowCtl& ctl, WindowSystem& windows) {
  WindowCtlState& state = *ctl.state;
  state.lock_ui_dirty.store(true);
  if (state.lock_click_through.load() || state.passthrough_in_force()) {
    // Locked or passing through with the button hidden: nothing of the pet takes the pointer.
    if (set_pet_input_region(windows, state, ctl.host->native_window(kPetLabel), std::vector<ScreenRect>{})) {
      if (state.always_on_top.load()) {
        WindowCtl copy = ctl;
        // Reads always_on_top again when the step runs, so a change made while it was queued wins
        // over the value tested above.
        ctl.host->run_on_main([copy] { schedule_pet_layering(copy, copy.state->always_on_top.load(), true); });
      }
    }
  }
  ctl.host->emit("passthrough-lock-ui", lock_ui_json(false, false, state.lock_click_through.load()));
}

}  // namespace pawvella
