// Command-line switches of the process.
#pragma once

#include <span>
#include <string_view>

namespace pawvella {

inline constexpr std::string_view kRelaunchElevatedSwitch = "--relaunch-elevated";
inline constexpr std::string_view kEnableAdminPersistSwitch = "--enable-admin-persist";
inline constexpr std::string_view kAutostartSwitch = "--autostart";

// True when any argument, the program path included, equals the switch exactly.
bool has_switch(std::span<const char* const> args, std::string_view wanted);
bool has_relaunch_elevated_switch(std::span<const char* const> args);
bool has_enable_admin_persist_switch(std::span<const char* const> args);

}  // namespace pawvella
