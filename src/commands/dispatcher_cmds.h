// The two command bodies that belong to the dispatcher itself.
#pragma once

#include "commands/command_outcome.h"
#include "commands/command_registry.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

// set_edge_dock_enabled: stores whether a drag may end docked to a screen edge.
CommandOutcome set_edge_dock_enabled(WindowCtlState& state, bool enabled);

// open_input_permission_settings: input monitoring needs no permission here; nothing to open.
CommandOutcome open_input_permission_settings();

void bind_dispatcher_commands(CommandRegistry& registry);

}  // namespace pawvella
