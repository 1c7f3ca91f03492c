// The full cloud sync run that every sign-in ends with (and, later, the background thread, the
// "sync now" command and the final sync at quit).
#pragma once

#include "account/sync_run_result.h"

namespace pawvella {

class AccountManager;
class AppHandle;
struct DeviceIdentity;

// Waits for any sync run in progress, then syncs the stored session; the result or the error text.
SyncRunOutcome run_account_sync(const AppHandle& app, AccountManager& manager, const DeviceIdentity& device);

}  // namespace pawvella
