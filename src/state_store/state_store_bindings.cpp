#include "state_store/state_store_bindings.h"

#include <memory>

#include "commands/command_registry.h"
#include "state_store/state_store_cmds.h"

namespace pawvella {
namespace {

using LoadBody = CommandOutcome (*)(const StateStore&);
using SaveBody = CommandOutcome (*)(const StateStore&, const std::string&);

// clang-format off
constexpr std::pair<const char*, LoadBody> kLoads[] = {
  {"load_user_settings", load_user_settings}, {"load_shop_state", load_shop_state},
  {"load_fishing_state", load_fishing_state}, {"load_restaurant_state", load_restaurant_state},
  {"load_rhythm_state", load_rhythm_state},   {"load_notes_state", load_notes_state},
  {"load_activity_state", load_activity_state},
};
constexpr std::pair<const char*, SaveBody> kSaves[] = {
  {"save_user_settings", save_user_settings}, {"save_shop_state", save_shop_state},
  {"save_fishing_state", save_fishing_state}, {"save_restaurant_state", save_restaurant_state},
  {"save_rhythm_state", save_rhythm_state},   {"save_notes_state", save_notes_state},
  {"save_activity_state", save_activity_state}, {"export_user_backup", export_user_backup},
};
// clang-format on

CommandOutcome unavailable() { return CommandOutcome::error("the state store is not available"); }

}  // namespace

void bind_state_store_commands(CommandRegistry& registry) {
  for (const auto& [name, body] : kLoads) {
    registry.bind(name, [body = body](const CommandInput& in) {
      const std::shared_ptr<StateStore> store = in.app().try_state<StateStore>();
      return store ? body(*store) : unavailable();
    });
  }
  for (const auto& [name, body] : kSaves) {
    registry.bind(name, [body = body](const CommandInput& in) {
      const std::shared_ptr<StateStore> store = in.app().try_state<StateStore>();
      return store ? body(*store, in.get<std::string>("payload")) : unavailable();
    });
  }
  registry.bind("export_notes_markdown", [](const CommandInput& in) {
    const std::shared_ptr<StateStore> store = in.app().try_state<StateStore>();
    return store ? export_notes_markdown(*store, in.get<std::string>("markdown")) : unavailable();
  });
  registry.bind("export_recap_png", [](const CommandInput& in) {
    const std::shared_ptr<StateStore> store = in.app().try_state<StateStore>();
    return store ? export_recap_png(*store, in.get<std::string>("dateLabel"), in.get<std::string>("pngBase64"))
                 : unavailable();
  });
}

}  // namespace pawvella
