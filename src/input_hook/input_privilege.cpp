#include "input_hook/input_privilege.h"

namespace pawvella {

nlohmann::ordered_json input_privilege_status(const InputHookState& state, bool elevated,
                                              bool elevated_autostart_active) {
  nlohmann::ordered_json status;
  status["platform"] = "linux";
  status["isElevated"] = elevated;
  status["detectedElevatedWindow"] = !elevated && state.detected_elevated_window.load();
  status["canRelaunchAsAdmin"] = false;
  status["preferAdminLaunch"] = state.prefer_admin_launch.load();
  status["canPersistAdmin"] = true;
  status["elevatedAutostartActive"] = elevated_autostart_active;
  return status;
}

bool emit_input_privilege_changed(InputHookState& state, bool elevated, bool elevated_autostart_active,
                                  EventPublisher& publisher) {
  if (elevated) return false;
  if (state.detected_elevated_window.exchange(true)) return false;
  publisher.emit_all(kInputPrivilegeChangedEvent, input_privilege_status(state, elevated, elevated_autostart_active));
  publisher.refresh_tray();
  return true;
}

}  // namespace pawvella
