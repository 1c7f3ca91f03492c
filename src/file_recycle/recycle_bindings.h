// Binds the five recycle commands.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_recycle_commands(CommandRegistry& registry);

}  // namespace pawvella
