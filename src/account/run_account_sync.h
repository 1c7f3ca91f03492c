// Cloud sync in the running app: the full run for a sign-in, the three sync commands, the background
// thread and the final sync at quit.
#pragma once

#include <chrono>
#include <functional>

#include "account/sync_run_result.h"
#include "commands/command_registry.h"

namespace pawvella {

class AccountManager;
class AppHandle;
struct DeviceIdentity;

// Waits for any sync run in progress, then syncs the stored session; the result or the error text.
SyncRunOutcome run_account_sync(const AppHandle& app, AccountManager& manager, const DeviceIdentity& device);

// The cloud library step of every run and cosmetics pull; empty until the market client provides it.
std::function<void(const AppHandle&, AccountManager&)>& cloud_library_sync_hook();

// account_sync_now, account_upload_preferences and account_pull_preferences.
void bind_sync_commands(CommandRegistry& registry);

// The final sync at quit: stops the background thread, runs one sync and waits for it at most the limit.
using FinalSync = std::function<void(const AppHandle&, std::chrono::milliseconds)>;

// Starts the thread "pavo-cloud-sync" (a thread that cannot start is logged and skipped) and answers the
// final sync for the quit worker.
FinalSync start_cloud_sync(const AppHandle& app);

}  // namespace pawvella
