// The colour sampler in the running app: its state over the X11 picker, and the command body.
#pragma once

#include "commands/command_registry.h"
#include "shell/app_handle.h"

namespace pawvella {

void install_color_sampler(const AppHandle& app);
void bind_color_sampler_commands(CommandRegistry& registry);

}  // namespace pawvella
