#include "state_store/startup.h"

#include "state_store/best_copy.h"
#include "state_store/window_pos.h"

namespace pawvella {

std::shared_ptr<StateStore> make_state_store(const Environment& env) {
  return std::make_shared<StateStore>(store_folders_of_system(env));
}

StartupSettings load_states_at_startup(const StateStore& store) {
  const StartupSettings settings = native_settings_of(read_settings_json(store));
  (void)load_window_pos(store);
  (void)read_shop_state(store);
  (void)read_fishing_state(store);
  (void)read_restaurant_state(store);
  (void)read_rhythm_state(store);
  (void)read_notes_state(store);
  (void)read_activity_state(store);
  return settings;
}

}  // namespace pawvella
