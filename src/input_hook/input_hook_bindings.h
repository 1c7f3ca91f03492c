// Binds the global-input, privacy, music-rhythm and gamepad commands to the command table.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_input_hook_commands(CommandRegistry& registry);

}  // namespace pawvella
