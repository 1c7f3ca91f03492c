// What the setup step asks of the state store: the store itself, the start-up loads and the settings it copies.
#pragma once

#include <memory>

#include "state_store/settings_access.h"
#include "state_store/state_store.h"
#include "util/paths.h"

namespace pawvella {

// The store for this user's folders, with the real file system and clocks.
std::shared_ptr<StateStore> make_state_store(const Environment& env);

using StartupSettings = NativeSettings;

// Loads every state file once (settings, window position, shop, fishing, restaurant, rhythm, notes,
// activity), which heals lagging copies; the settings setup copies into the shared states come from
// that one read of the settings.
StartupSettings load_states_at_startup(const StateStore& store);

}  // namespace pawvella
