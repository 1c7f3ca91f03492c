// Command body of the account status.
#pragma once

#include "account/account_manager.h"
#include "commands/command_outcome.h"

namespace pawvella {

// account_get_status: no arguments; the current `AccountStatus`.
CommandOutcome account_get_status(const AccountManager& manager);

}  // namespace pawvella
