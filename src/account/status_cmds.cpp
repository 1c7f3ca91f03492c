#include "account/status_cmds.h"

namespace pawvella {

CommandOutcome account_get_status(const AccountManager& manager) {
  return CommandOutcome::ok_ordered(account_status_json(manager.account_get_status()));
}

void bind_account_commands(CommandRegistry& registry) {
  registry.bind<AccountManager>("account_get_status",
                                [](const CommandInput&, AccountManager& manager) { return account_get_status(manager); });
}

}  // namespace pawvella
