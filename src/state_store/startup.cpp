#include "state_store/startup.h"

#include "state_store/best_copy.h"
#include "state_store/settings_access.h"
#include "state_store/window_pos.h"

namespace pawvella {

std::shared_ptr<StateStore> make_state_store(const Environment& env) {
  return std::make_shared<StateStore>(store_folders_of_system(env));
}

StartupSettings load_states_at_startup(const StateStore& store) {
  (void)read_settings_json(store);
  (void)load_window_pos(store);
  (void)read_shop_state(store);
  (void)read_fishing_state(store);
  (void)read_restaurant_state(store);
  (void)read_rhythm_state(store);
  (void)read_notes_state(store);
  (void)read_activity_state(store);
  StartupSettings out;
  out.prefer_admin_launch = read_prefer_admin_launch(store);
  out.always_on_top = read_always_on_top_setting(store);
  out.stream_capture_mode = read_stream_capture_mode_setting(store);
  out.pet_scale = read_pet_scale_setting(store);
  return out;
}

}  // namespace pawvella
