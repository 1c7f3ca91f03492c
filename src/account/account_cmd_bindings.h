// Binds the sign-in, profile, device, sign-out and leaderboard commands to the app's parts.
#pragma once

#include "account/app_publisher.h"
#include "commands/command_registry.h"

namespace pawvella {

void bind_account_signin_commands(CommandRegistry& registry);

// Announces through the app: its windows, its skin list (when the store is registered) and its tray.
AppAccountPublisher account_publisher_for(const AppHandle& app);

}  // namespace pawvella
