#include "account/run_account_sync.h"

#include "account/account_manager.h"

namespace pawvella {

// The cloud sync area replaces this body with the full run; until then a sign-in's first sync writes
// nothing and answers the current status with every flag false.
SyncRunOutcome run_account_sync(const AppHandle&, AccountManager& manager, const DeviceIdentity&) {
  SyncRunResult result;
  result.status = manager.account_get_status();
  return result;
}

}  // namespace pawvella
