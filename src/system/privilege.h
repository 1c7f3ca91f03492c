// Elevation: the privilege status, relaunching with or without administrator rights, the stored
// preference to always run elevated, and what start-up does with it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "input_hook/input_hook_state.h"
#include "platform/process_privileges.h"
#include "system/autostart.h"

namespace pawvella {

inline constexpr const char* kEnableAdminPersistArgument = "--enable-admin-persist";

// What the routines need from the app; tests record them.
struct PrivilegeDeps {
  ProcessPrivileges& privileges;
  AutostartControl& autostart;
  InputHookState& input;
  std::function<std::optional<std::string>(bool)> store_preference;
  std::function<void(const std::string& event, const nlohmann::ordered_json& payload)> emit;
  std::function<void()> refresh_tray;
  std::function<void()> restore_cursors;
  std::function<void()> release_guard;
  std::function<void()> request_exit;  // exit code 0 through the normal exit path
  std::function<void()> restart;       // a normal quit, then this program again
};

nlohmann::ordered_json privilege_status(PrivilegeDeps& deps);

// Starts an elevated instance and ends this one; the error leaves everything as it was.
std::optional<std::string> relaunch_elevated_and_exit(PrivilegeDeps& deps);
// Drops the preference, moves autostart to the normal entry and starts again with normal rights.
std::optional<std::string> relaunch_as_normal_user(PrivilegeDeps& deps);
std::variant<nlohmann::ordered_json, std::string> set_prefer_admin_launch(PrivilegeDeps& deps, bool enabled);
// The body of `set_autostart_enabled`: the change, then the tray and both events.
AutostartResult apply_autostart_setting(PrivilegeDeps& deps, bool enabled, bool prefer_elevated);

// The start-up steps: true when this process has handed over to an elevated one and must end now.
// Sets the preference flag in force for the run.
bool run_privilege_startup(PrivilegeDeps& deps, bool stored_preference, bool relaunch_switch, bool persist_switch);

}  // namespace pawvella
