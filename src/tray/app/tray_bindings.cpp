#include "tray/app/tray_bindings.h"

#include "tray/app/notes_runtime.h"
#include "tray/app/tray_runtime.h"
#include "tray/core/tray_menu_store.h"

namespace pawvella {
namespace {

SecondaryWindows& windows_of(const CommandInput& in) { return *tray_runtime(in.app()).windows; }

struct MinigameCommands {
  MinigameKind kind;
  const char* open;
  const char* toggle;
  const char* close;
  const char* scale;
};
constexpr MinigameCommands kMinigameCommands[] = {
    {MinigameKind::kFishing, "open_fishing_overlay", "toggle_fishing_overlay", "close_fishing_overlay", "set_fishing_scale"},
    {MinigameKind::kRestaurant, "open_restaurant_overlay", "toggle_restaurant_overlay", "close_restaurant_overlay",
     "set_restaurant_scale"},
    {MinigameKind::kRhythm, "open_rhythm_overlay", "toggle_rhythm_overlay", "close_rhythm_overlay", "set_rhythm_scale"},
};

void bind_menu_commands(CommandRegistry& registry) {
  registry.bind<TrayMenuState>("sync_menu_state", [](const CommandInput& in, TrayMenuState&) {
    store_menu_state_snapshot(in.app(), in.record<MenuStateSnapshot>("snapshot"));
    return CommandOutcome::ok();
  });
  registry.bind("show_pet_context_menu", [](const CommandInput& in) {
    auto error = show_pet_context_menu(in.app(), in.record<MenuStateSnapshot>("snapshot"));
    return error ? CommandOutcome::error(*error) : CommandOutcome::ok();
  });
  registry.bind("get_quick_menu_state", [](const CommandInput& in) {
    const MenuStateSnapshot stored = snapshot_tray_menu_state(in.app().try_state<TrayMenuState>().get());
    return CommandOutcome::ok_ordered(windows_of(in).build_quick_menu_state(stored, false));
  });
  registry.bind("quick_menu_ready", [](const CommandInput& in) {
    windows_of(in).quick_menu_ready();
    return CommandOutcome::ok();
  });
  registry.bind("quick_menu_action", [](const CommandInput& in) {
    if (in.get<bool>("closeAfter")) windows_of(in).hide_quick_menu();
    else windows_of(in).note_quick_menu_action();
    handle_app_menu_action(in.app(), in.get<std::string>("actionId"));
    return CommandOutcome::ok();
  });
  registry.bind("hide_quick_menu", [](const CommandInput& in) {
    windows_of(in).hide_quick_menu();
    return CommandOutcome::ok();
  });
  registry.bind("resize_quick_menu", [](const CommandInput& in) {
    windows_of(in).resize_quick_menu(in.get<double>("height"));
    return CommandOutcome::ok();
  });
  registry.bind("update_tray_title", [](const CommandInput& in) {
    update_tray_title(in.app(), in.get_optional<std::string>("title"));
    return CommandOutcome::ok();
  });
}

void bind_window_commands(CommandRegistry& registry) {
  registry.bind("open_settings_window", [](const CommandInput& in) {
    windows_of(in).show_settings_window(std::nullopt);
    return CommandOutcome::ok();
  });
  registry.bind("toggle_settings_window",
                [](const CommandInput& in) { return CommandOutcome::ok(windows_of(in).toggle_settings_visibility()); });
  registry.bind("open_shop_window", [](const CommandInput& in) {
    windows_of(in).show_shop_window();
    return CommandOutcome::ok();
  });
  registry.bind("dodge_shop_from_pet", [](const CommandInput& in) {
    auto moved = windows_of(in).dodge_shop_from_pet();
    if (auto* error = std::get_if<std::string>(&moved)) return CommandOutcome::error(*error);
    return CommandOutcome::ok(std::get<bool>(moved));
  });
  for (const MinigameCommands& row : kMinigameCommands) {
    const MinigameKind kind = row.kind;
    registry.bind(row.open, [kind](const CommandInput& in) {
      auto layout = windows_of(in).open_minigame_window(kind);
      return layout ? CommandOutcome::ok_ordered(layout->to_json()) : CommandOutcome::ok();
    });
    registry.bind(row.toggle,
                  [kind](const CommandInput& in) { return CommandOutcome::ok(windows_of(in).toggle_minigame_visibility(kind)); });
    registry.bind(row.close, [kind](const CommandInput& in) {
      const AppHandle app = in.app();
      (void)app.spawn_blocking([app, kind] { tray_runtime(app).windows->close_minigame_window(kind); });
      return CommandOutcome::ok();
    });
    registry.bind<WindowCtlState>(row.scale, [kind](const CommandInput& in, WindowCtlState&) {
      const bool anchor = kind != MinigameKind::kFishing && in.get_optional<bool>("anchorTopLeft").value_or(false);
      windows_of(in).set_minigame_scale(kind, in.get<double>("scale"), anchor);
      return CommandOutcome::ok();
    });
  }
  registry.bind("open_recap_window", [](const CommandInput& in) {
    windows_of(in).show_recap_window();
    return CommandOutcome::ok();
  });
  registry.bind("toggle_recap_window",
                [](const CommandInput& in) { return CommandOutcome::ok(windows_of(in).toggle_recap_visibility()); });
  registry.bind("open_aquarium_window", [](const CommandInput& in) {
    windows_of(in).show_aquarium_window(in.get_optional<std::string>("tab"));
    return CommandOutcome::ok();
  });
  registry.bind<WindowCtlState>("open_file_shelf_window", [](const CommandInput& in, WindowCtlState& ctl) {
    if (ctl.shelf_enabled.load()) windows_of(in).open_shelf_window();
    return CommandOutcome::ok();
  });
  registry.bind<WindowCtlState>("toggle_file_shelf_window", [](const CommandInput& in, WindowCtlState& ctl) {
    if (!ctl.shelf_enabled.load()) {
      windows_of(in).destroy_shelf_window();
      return CommandOutcome::ok(false);
    }
    return CommandOutcome::ok(windows_of(in).toggle_shelf_window());
  });
  registry.bind("close_file_shelf_window", [](const CommandInput& in) {
    if (in.get_optional<bool>("destroy").value_or(false)) windows_of(in).destroy_shelf_window();
    else windows_of(in).close_shelf_window();
    return CommandOutcome::ok();
  });
  registry.bind("get_secondary_windows_state",
                [](const CommandInput& in) { return CommandOutcome::ok_ordered(windows_of(in).get_secondary_windows_state()); });
}

}  // namespace

void bind_tray_commands(CommandRegistry& registry) {
  bind_menu_commands(registry);
  bind_window_commands(registry);
  bind_notes_window_commands(registry);
}

}  // namespace pawvella
