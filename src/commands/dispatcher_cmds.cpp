#include "commands/dispatcher_cmds.h"

namespace pawvella {

CommandOutcome set_edge_dock_enabled(WindowCtlState& state, bool enabled) {
  state.edge_dock_enabled.store(enabled);
  return CommandOutcome::ok();
}

CommandOutcome open_input_permission_settings() { return CommandOutcome::ok(); }

void bind_dispatcher_commands(CommandRegistry& registry) {
  registry.bind<WindowCtlState>("set_edge_dock_enabled", [](const CommandInput& in, WindowCtlState& state) {
    return set_edge_dock_enabled(state, in.get<bool>("enabled"));
  });
  registry.bind("open_input_permission_settings", [](const CommandInput&) { return open_input_permission_settings(); });
}

}  // namespace pawvella
