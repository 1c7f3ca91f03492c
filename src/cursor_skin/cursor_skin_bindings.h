// Binds the cursor skin commands and the reader of their pack argument to the command table.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_cursor_skin_commands(CommandRegistry& registry);

}  // namespace pawvella
