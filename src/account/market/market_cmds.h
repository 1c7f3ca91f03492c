// The market commands bound to the app's stores, events and tray, and the library step of cloud sync.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

// account_sync_cloud_skins, account_toggle_cloud_skin_pin, account_list_market_keyboards and
// account_acquire_market_keyboard; also fills the cloud sync's library step.
void bind_market_commands(CommandRegistry& registry);

}  // namespace pawvella
