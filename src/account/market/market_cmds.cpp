/*
 * Registers the four market commands and sets the hook through which a library sync can be started
 * from elsewhere. Each command gets a MarketContext from with_market, calls one market function
 * and passes the result to answer, which makes an error of a text and ordered JSON of a record.
 */
#include "account/market/market_cmds.h"

#include "account/market/keyboard_plaza.h"
#include "account/market/library_pins.h"
#include "account/market/library_sync.h"
#include "account/run_account_sync.h"
#include "skins/app_store_events.h"
#include "skins/keyboard_store.h"
#include "skins/skin_store.h"
#include "system/system_hooks.h"

namespace pawvella {
namespace {

// Runs `body` with the app's stores, events and tray, held for the length of the call.
template <class Body>
auto with_market(const AppHandle& app, AccountManager& manager, Body body) {
  // The context holds only raw store pointers, so these shared pointers keep the stores alive
  // during the call and body must not keep the context. Either may be null, which the sync and the
  // keyboard install test for.
  const std::shared_ptr<CustomSkinStore> skins = app.try_state<CustomSkinStore>();
  const std::shared_ptr<CustomKeyboardStore> keyboards = app.try_state<CustomKeyboardStore>();
  const MarketContext context{shared_api_client(), manager, skins.get(), keyboards.get(),
                              app_store_events(app, [app] { refresh_tray(app); }), {}};
  return body(context);
}

// Works for results whose failure side is a std::string and whose record has a to_json.
template <class Record>
CommandOutcome answer(std::variant<Record, std::string> result) {
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  return CommandOutcome::ok_ordered(to_json(std::get<Record>(result)));
}

}  // namespace

void bind_market_commands(CommandRegistry& registry) {
  registry.bind<AccountManager>("account_sync_cloud_skins", [](const CommandInput& in, AccountManager& manager) {
    return with_market(in.app(), manager, [](const MarketContext& context) { return answer(sync_cloud_skins_task(context)); });
  });
  registry.bind<AccountManager>("account_toggle_cloud_skin_pin", [](const CommandInput& in, AccountManager& manager) {
    // Capturing by reference is fine because with_market runs the body before it returns. The
    // arguments are read before the market function is entered, so before it takes the library
    // lock.
    return with_market(in.app(), manager, [&](const MarketContext& context) {
      return answer(toggle_cloud_skin_pin(context, in.get<std::string>("skinId"), in.get<bool>("pinnedDesktop")));
    });
  });
  registry.bind<AccountManager>("account_list_market_keyboards", [](const CommandInput& in, AccountManager& manager) {
    return with_market(in.app(), manager, [&](const MarketContext& context) {
      return answer(list_market_keyboards(context, in.get_optional<std::string>("sort"),
                                          in.get_optional<std::string>("q"), in.get_optional<uint32_t>("page")));
    });
  });
  registry.bind<AccountManager>("account_acquire_market_keyboard", [](const CommandInput& in, AccountManager& manager) {
    return with_market(in.app(), manager, [&](const MarketContext& context) {
      return answer(acquire_market_keyboard(context, in.get<std::string>("skinId")));
    });
  });
  // Every cloud sync run and cosmetics pull brings the stores in line with the pins; its result is theirs
  // to drop.
  cloud_library_sync_hook() = [](const AppHandle& app, AccountManager& manager) {
    // The task takes the library lock itself, so the hook has to be called without that lock held.
    with_market(app, manager, [](const MarketContext& context) { (void)sync_cloud_skins_task(context); });
  };
}

}  // namespace pawvella
