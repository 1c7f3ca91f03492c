#include "tray/core/tray_menu_store.h"

#include <algorithm>

#include "tray/core/menu_model.h"

namespace pawvella {

bool tray_fields_changed(TrayMenuState& state, const MenuStateSnapshot& incoming) {
  const auto minutes = [](uint32_t m) { return std::clamp<uint32_t>(m, 1, 120); };
  std::lock_guard lock(state.mutex);
  const MenuStateSnapshot& stored = state.snapshot;
  const bool changed = stored.file_shelf_count != incoming.file_shelf_count || stored.stars != incoming.stars ||
                       stored.pomo_paused != incoming.pomo_paused ||
                       minutes(stored.pomo_focus_min) != minutes(incoming.pomo_focus_min) ||
                       any_sound_on(stored) != any_sound_on(incoming) || stored.pomo_phase != incoming.pomo_phase;
  state.snapshot = incoming;
  return changed;
}

MenuStateSnapshot snapshot_tray_menu_state(TrayMenuState* state) {
  if (!state) return MenuStateSnapshot{};
  std::lock_guard lock(state->mutex);
  return state->snapshot;
}

}  // namespace pawvella
