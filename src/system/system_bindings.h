// Binds the updater, weather, autostart, elevation, diagnostics and link commands, and runs their
// start-up steps.
#pragma once

#include <optional>
#include <string>

#include "commands/command_registry.h"
#include "system/autostart.h"

namespace pawvella {

class AppHandle;

void bind_system_commands(CommandRegistry& registry);
// The pages' updater extension (check, download, install, download and install) on the updater's flow.
void install_updater_extension(const AppHandle& app);

// At setup: the elevation start-up steps and the autostart repair, then the update check 5 s later.
// True when this process handed over to an elevated one and must end.
// For the tray menu: its relaunch item, its autostart switch and the state its items show.
std::optional<std::string> relaunch_elevated_and_exit(const AppHandle& app);
AutostartResult apply_autostart_setting(const AppHandle& app, bool enabled);
bool elevated_autostart_active(const AppHandle& app);
// The `InputPrivilegeStatus` record as it stands.
nlohmann::ordered_json current_privilege_status(const AppHandle& app);
// The update item's label while a newer release is known: "发现新版本 v{version} · 立即更新…".
std::optional<std::string> update_tray_item_label(const AppHandle& app);

// The elevated-launch decision at start; true when this process must end (an elevated copy took over).
bool start_system_integration(const AppHandle& app, bool stored_admin_preference, bool relaunch_switch,
                              bool persist_switch);
// The update check, 5 s after setup on the blocking pool.
void start_background_update_check(const AppHandle& app);

}  // namespace pawvella
