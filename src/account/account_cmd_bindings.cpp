/*
 * Connects the account and leaderboard command names to the functions that carry them out. A
 * handler pulls its arguments from the CommandInput by their JSON names and returns the
 * CommandOutcome of the function it calls. Account commands go through with_context, which builds
 * a publisher and an AccountCommandContext for that one call; leaderboard commands take the shared
 * client and the manager directly. The state a handler needs is named in the template arguments of
 * bind and arrives as references.
 */
#include "account/account_cmd_bindings.h"

#include "account/account_cmds.h"
#include "account/app_publisher.h"
#include "account/leaderboard_cmds.h"
#include "account/run_account_sync.h"
#include "skins/app_store_events.h"
#include "skins/skin_store.h"
#include "state_store/device_identity.h"
#include "system/system_hooks.h"

namespace pawvella {

// Both callbacks capture the app handle by value, so the publisher does not depend on the caller's
// reference staying alive. The skin store is looked up when the callback runs, not here, so a
// store registered later is still found.
AppAccountPublisher account_publisher_for(const AppHandle& app) {
  return AppAccountPublisher(
      app,
      [app] {
        if (auto store = app.try_state<CustomSkinStore>()) emit_custom_skins_updated(*store, app_store_events(app, nullptr));
      },
      [app] { refresh_tray(app); });
}

namespace {

// Runs `body` with the context of one call.
template <class Body>
CommandOutcome with_context(const CommandInput& in, AccountManager& manager, const DeviceIdentity* device, Body body) {
  // The context refers to this local publisher, and its sync callback captures this function's
  // parameters by reference. `body` must therefore finish its work before it returns and must not
  // keep the context.
  AppAccountPublisher publisher = account_publisher_for(in.app());
  // A null `device` gives an empty hash, while the sync callback dereferences `device`: a command
  // bound with nullptr must not call run_sync.
  AccountCommandContext context{shared_api_client(), manager, publisher, device ? device->deviceHash : std::string(),
                                [&] { return run_account_sync(in.app(), manager, *device); }};
  return body(context);
}

}  // namespace

void bind_account_signin_commands(CommandRegistry& registry) {
  registry.bind<AccountManager>("account_send_otp", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr,
                        [&](const auto& context) { return account_send_otp(context, in.get<std::string>("email")); });
  });
  // Sign-in by code or password needs the device identity for two things, the hash in the context
  // and the first sync.
  registry.bind<AccountManager, DeviceIdentity>(
      "account_verify_otp", [](const CommandInput& in, AccountManager& manager, DeviceIdentity& device) {
        return with_context(in, manager, &device, [&](const auto& context) {
          return account_verify_otp(context, in.get<std::string>("email"), in.get<std::string>("code"));
        });
      });
  registry.bind<AccountManager, DeviceIdentity>(
      "account_login_password", [](const CommandInput& in, AccountManager& manager, DeviceIdentity& device) {
        return with_context(in, manager, &device, [&](const auto& context) {
          return account_login_password(context, in.get<std::string>("email"), in.get<std::string>("password"));
        });
      });
  registry.bind<AccountManager>("account_set_password", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr, [&](const auto& context) {
      // A missing currentPassword is passed on as none, which the command can tell apart from an
      // empty string.
      return account_set_password(context, in.get<std::string>("newPassword"),
                                  in.get_optional<std::string>("currentPassword"));
    });
  });
  registry.bind<AccountManager>("account_update_profile", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr, [&](const auto& context) {
      return account_update_profile(context, in.get_optional<std::string>("displayName"),
                                    in.get_optional<std::string>("avatarColor"));
    });
  });
  registry.bind<AccountManager>("account_list_sessions", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr, [](const auto& context) { return account_list_sessions(context); });
  });
  registry.bind<AccountManager>("account_revoke_session", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr, [&](const auto& context) {
      // With just sessionId "s1" the command gets "s1" and false; revoke_others becomes true only
      // when the page sends it so.
      return account_revoke_session(context, in.get_optional<std::string>("sessionId"),
                                    in.get_optional<bool>("revokeOthers").value_or(false));
    });
  });
  registry.bind<AccountManager>("account_logout", [](const CommandInput& in, AccountManager& manager) {
    return with_context(in, manager, nullptr, [](const auto& context) { return account_logout(context); });
  });
  registry.bind<AccountManager>("leaderboard_fetch", [](const CommandInput& in, AccountManager& manager) {
    return leaderboard_fetch(shared_api_client(), manager,
                             LeaderboardQuery{in.get<std::string>("game"), in.get<std::string>("board"),
                                              in.get_optional<std::string>("period"), in.get_optional<std::string>("track"),
                                              in.get_optional<std::string>("difficulty"),
                                              in.get_optional<uint32_t>("limit")});
  });
  registry.bind<AccountManager>("leaderboard_submit", [](const CommandInput& in, AccountManager& manager) {
    return leaderboard_submit(shared_api_client(), manager, in.get<ArgJson>("payload"));
  });
  registry.bind<AccountManager>("leaderboard_set_privacy", [](const CommandInput& in, AccountManager& manager) {
    return leaderboard_set_privacy(shared_api_client(), manager, in.get<bool>("optOut"));
  });
}

}  // namespace pawvella
