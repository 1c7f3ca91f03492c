#include "account/run_account_sync.h"

#include <memory>
#include <system_error>

#include "account/account_cmd_bindings.h"
#include "account/account_cmds.h"
#include "account/account_manager.h"
#include "account/sync/sync_context.h"
#include "account/sync/sync_triggers.h"
#include "shell/app_handle.h"
#include "skins/skin_store.h"
#include "state_store/device_identity.h"
#include "state_store/state_store.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella {
namespace {

// Runs `body` with the app's parts for one sync operation.
template <class Body>
SyncRunOutcome with_sync_context(const AppHandle& app, AccountManager& manager, std::string device_hash, Body body) {
  AppAccountPublisher publisher = account_publisher_for(app);
  std::shared_ptr<StateStore> store = app.try_state<StateStore>();
  std::shared_ptr<CustomSkinStore> skins = app.try_state<CustomSkinStore>();
  SyncContext context{shared_api_client(), manager, publisher, store.get(), skins.get(), std::move(device_hash), {}, {}};
  if (cloud_library_sync_hook()) context.library_sync = [&] { cloud_library_sync_hook()(app, manager); };
  return body(context);
}

struct CloudSyncThread {
  StoppableSleeper sleeper;
};

}  // namespace

std::function<void(const AppHandle&, AccountManager&)>& cloud_library_sync_hook() {
  static std::function<void(const AppHandle&, AccountManager&)> hook;
  return hook;
}

SyncRunOutcome run_account_sync(const AppHandle& app, AccountManager& manager, const DeviceIdentity& device) {
  return with_sync_context(app, manager, device.deviceHash,
                           [](const SyncContext& context) { return run_account_sync(context); });
}

void bind_sync_commands(CommandRegistry& registry) {
  registry.bind<AccountManager, DeviceIdentity>(
      "account_sync_now", [](const CommandInput& in, AccountManager& manager, DeviceIdentity& device) {
        return sync_outcome(run_account_sync(in.app(), manager, device));
      });
  registry.bind<AccountManager, DeviceIdentity>(
      "account_upload_preferences", [](const CommandInput& in, AccountManager& manager, DeviceIdentity& device) {
        const bool cosmetics = in.get<bool>("includeCosmetics");
        const bool settings = in.get<bool>("includeSettings");
        return sync_outcome(with_sync_context(in.app(), manager, device.deviceHash, [&](const SyncContext& context) {
          return account_upload_preferences(context, cosmetics, settings);
        }));
      });
  registry.bind<AccountManager>("account_pull_preferences", [](const CommandInput& in, AccountManager& manager) {
    const bool cosmetics = in.get<bool>("includeCosmetics");
    const bool settings = in.get<bool>("includeSettings");
    return sync_outcome(with_sync_context(in.app(), manager, {}, [&](const SyncContext& context) {
      return account_pull_preferences(context, cosmetics, settings);
    }));
  });
}

FinalSync start_cloud_sync(const AppHandle& app) {
  auto thread = std::make_shared<CloudSyncThread>();
  app.manage(thread);
  if (!cloud_library_sync_hook()) log_line("cloud sync: the cloud library step is not registered yet; it is skipped");
  FinalSync final_sync = [thread](const AppHandle& owner, std::chrono::milliseconds limit) {
    thread->sleeper.stop();
    auto manager = owner.try_state<AccountManager>();
    auto device = owner.try_state<DeviceIdentity>();
    if (!manager || !device) return;
    (void)run_with_limit([owner, manager, device] { (void)run_account_sync(owner, *manager, *device); }, limit);
  };
  try {
    spawn_named(kCloudSyncThreadName, [app, thread] {
      periodic_sync_loop(
          thread->sleeper,
          [app] {
            auto manager = app.try_state<AccountManager>();
            return manager && manager->signed_in();
          },
          [app] {
            auto manager = app.try_state<AccountManager>();
            auto device = app.try_state<DeviceIdentity>();
            if (manager && device) (void)run_account_sync(app, *manager, *device);
          });
    }).detach();
  } catch (const std::system_error& error) {
    log_line(std::string("cloud sync: the background thread could not start: ") + error.what());
  }
  return final_sync;
}

}  // namespace pawvella
