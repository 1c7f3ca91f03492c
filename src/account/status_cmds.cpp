#include "account/status_cmds.h"

namespace pawvella {

CommandOutcome account_get_status(const AccountManager& manager) {
  return CommandOutcome::ok(nlohmann::json::parse(account_status_to_json(manager.account_get_status())));
}

}  // namespace pawvella
