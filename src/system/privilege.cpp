#include "system/privilege.h"

#include "input_hook/privilege_status.h"

namespace pawvella {
namespace {

void call(const std::function<void()>& hook) {
  if (hook) hook();
}

void emit(PrivilegeDeps& deps, const char* event, const nlohmann::ordered_json& payload) {
  if (deps.emit) deps.emit(event, payload);
}

std::optional<std::string> store(PrivilegeDeps& deps, bool value) {
  return deps.store_preference ? deps.store_preference(value) : std::nullopt;
}

void announce_privileges(PrivilegeDeps& deps) {
  emit(deps, kInputPrivilegeChangedEvent, privilege_status(deps));
  call(deps.refresh_tray);
}

}  // namespace

nlohmann::ordered_json privilege_status(PrivilegeDeps& deps) {
  return input_privilege_status(deps.input, deps.privileges.is_elevated(), deps.privileges.can_launch_elevated(),
                                deps.autostart.elevated_autostart_active());
}

std::optional<std::string> relaunch_elevated_and_exit(PrivilegeDeps& deps) {
  if (auto error = deps.privileges.launch_elevated_self({})) return error;
  call(deps.restore_cursors);
  call(deps.release_guard);
  call(deps.request_exit);
  return std::nullopt;
}

std::optional<std::string> relaunch_as_normal_user(PrivilegeDeps& deps) {
  (void)store(deps, false);
  deps.input.prefer_admin_launch.store(false);
  (void)deps.autostart.reconcile_autostart(false, deps.privileges.is_elevated());
  // The new process replaces this one after the event loop has ended: the two never overlap, and
  // the exit path gives the cursors back and drops the single-instance lock.
  call(deps.restart);
  return std::nullopt;
}

std::variant<nlohmann::ordered_json, std::string> set_prefer_admin_launch(PrivilegeDeps& deps, bool enabled) {
  const bool elevated = deps.privileges.is_elevated();
  if (enabled && !deps.privileges.can_launch_elevated()) return std::string(kElevationUnsupportedText);
  if (enabled && !elevated) {
    if (auto error = deps.privileges.launch_elevated_self({kEnableAdminPersistArgument})) return *error;
    call(deps.restore_cursors);
    call(deps.release_guard);
    call(deps.request_exit);
    return privilege_status(deps);
  }
  if (auto error = store(deps, enabled)) return *error;
  deps.input.prefer_admin_launch.store(enabled);
  auto reconciled = deps.autostart.reconcile_autostart(enabled, elevated);
  if (auto* status = std::get_if<AutostartStatus>(&reconciled)) emit(deps, kAutostartChangedEvent, status->to_json());
  announce_privileges(deps);
  if (auto* error = std::get_if<std::string>(&reconciled); error && !enabled) return *error;
  return privilege_status(deps);
}

AutostartResult apply_autostart_setting(PrivilegeDeps& deps, bool enabled, bool prefer_elevated) {
  auto result = deps.autostart.set_autostart(enabled, prefer_elevated, deps.privileges.is_elevated());
  if (auto* status = std::get_if<AutostartStatus>(&result)) {
    call(deps.refresh_tray);
    emit(deps, kAutostartChangedEvent, status->to_json());
    emit(deps, kInputPrivilegeChangedEvent, privilege_status(deps));
  }
  return result;
}

bool run_privilege_startup(PrivilegeDeps& deps, bool stored_preference, bool relaunch_switch, bool persist_switch) {
  const bool elevated = deps.privileges.is_elevated();
  // Where no elevated relaunch exists, a stored preference has no effect and never prompts.
  bool preference = deps.privileges.can_launch_elevated() && stored_preference;
  if (deps.privileges.can_launch_elevated()) {
    if (elevated) {
      if (persist_switch && !store(deps, true)) preference = true;
      if (persist_switch || preference) (void)deps.autostart.reconcile_autostart(true, true);
    } else if (preference && !relaunch_switch && !deps.privileges.launch_elevated_self({})) {
      call(deps.release_guard);
      return true;
    }
  }
  deps.autostart.refresh_autostart_entry(elevated);
  deps.input.prefer_admin_launch.store(preference);
  return false;
}

}  // namespace pawvella
