// The command dispatcher: finds a page command by name, takes its states and arguments, runs its
// body by its route and settles the call exactly once.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "commands/command_registry.h"
#include "shell/app_handle.h"
#include "shell/invocation.h"

namespace pawvella {

// Answer of a command whose body has not landed in this build.
std::string not_available_text(std::string_view command);

// The handler to install with AppHandle::set_invoke_handler. It declines (false) names no command
// has; for every other name it owns the reply and answers it once. Sync bodies run inside the call.
InvokeHandler make_invoke_handler(AppHandle app, std::shared_ptr<const CommandRegistry> registry);

}  // namespace pawvella
