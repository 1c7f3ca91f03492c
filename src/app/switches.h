// Command-line switches of the process.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pawvella {

inline constexpr std::string_view kRelaunchElevatedSwitch = "--relaunch-elevated";
inline constexpr std::string_view kEnableAdminPersistSwitch = "--enable-admin-persist";
inline constexpr std::string_view kAutostartSwitch = "--autostart";

inline constexpr std::string_view kHelpSwitch = "--help";
inline constexpr std::string_view kVersionSwitch = "--version";

// What the process says before it looks for a display or a running copy: the help or the version, after
// which it exits 0; or a line per unknown switch, after which it starts as usual (a restart after an
// update passes the arguments on unchanged, so unknown ones must not stop it). None: nothing to say.
struct EarlyAnswer {
  bool exits = true;
  std::string out;  // for standard output
  std::string err;  // for standard error
};
std::optional<EarlyAnswer> early_answer(std::span<const char* const> args, std::string_view version);

// True when any argument, the program path included, equals the switch exactly.
bool has_switch(std::span<const char* const> args, std::string_view wanted);
bool has_relaunch_elevated_switch(std::span<const char* const> args);
bool has_enable_admin_persist_switch(std::span<const char* const> args);

}  // namespace pawvella
