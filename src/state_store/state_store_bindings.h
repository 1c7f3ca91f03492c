// Binds the state store's page commands to the command table.
#pragma once

namespace pawvella {

class CommandRegistry;

// The bodies find the StateStore among the app's shared states; until it is registered they answer
// "the state store is not available".
void bind_state_store_commands(CommandRegistry& registry);

}  // namespace pawvella
