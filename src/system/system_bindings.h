// Binds the updater, weather, autostart, elevation, diagnostics and link commands, and runs their
// start-up steps.
#pragma once

#include "commands/command_registry.h"

namespace pawvella {

class AppHandle;

void bind_system_commands(CommandRegistry& registry);

// At setup: the elevation start-up steps and the autostart repair, then the update check 5 s later.
// True when this process handed over to an elevated one and must end.
bool start_system_integration(const AppHandle& app, bool stored_admin_preference, bool relaunch_switch,
                              bool persist_switch);

}  // namespace pawvella
