// Command body of the account status.
#pragma once

#include "account/account_manager.h"
#include "commands/command_outcome.h"
#include "commands/command_registry.h"

namespace pawvella {

// account_get_status: no arguments; the current `AccountStatus`.
CommandOutcome account_get_status(const AccountManager& manager);

// Binds the account commands whose bodies are here.
void bind_account_commands(CommandRegistry& registry);

}  // namespace pawvella
