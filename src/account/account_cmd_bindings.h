// Binds the sign-in, profile, device and sign-out commands to the app's parts.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_account_signin_commands(CommandRegistry& registry);

}  // namespace pawvella
