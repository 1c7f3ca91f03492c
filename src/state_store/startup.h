// What the setup step asks of the state store: the store itself, the start-up loads and the settings it copies.
#pragma once

#include <memory>

#include "state_store/state_store.h"
#include "util/paths.h"

namespace pawvella {

// The store for this user's folders, with the real file system and clocks.
std::shared_ptr<StateStore> make_state_store(const Environment& env);

struct StartupSettings {
  bool prefer_admin_launch = false;
  bool always_on_top = true;
  bool stream_capture_mode = false;
  double pet_scale = 1.0;
};

// Loads every state file once (settings, window position, shop, fishing, restaurant, rhythm, notes,
// activity), which heals lagging copies, then reads the settings setup copies into the shared states.
StartupSettings load_states_at_startup(const StateStore& store);

}  // namespace pawvella
