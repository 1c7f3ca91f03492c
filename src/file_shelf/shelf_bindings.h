// Binds the file shelf's file commands, and fills the quick menu's count hook.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_file_shelf_commands(CommandRegistry& registry);
// The set-up step: the stored record's count, the old clips pruned, the quick menu's count hook.
void init_file_shelf_at_setup(const AppHandle& app);

}  // namespace pawvella
