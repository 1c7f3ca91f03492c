// Binds the tray, quick-menu and secondary-window commands.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

void bind_tray_commands(CommandRegistry& registry);

}  // namespace pawvella
