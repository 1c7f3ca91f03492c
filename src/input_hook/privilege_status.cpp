#include "input_hook/privilege_status.h"

namespace pawvella {

nlohmann::ordered_json input_privilege_status(const InputHookState& state, bool elevated, bool can_launch_elevated,
                                              bool elevated_autostart_active) {
  nlohmann::ordered_json status;
  status["platform"] = "linux";
  status["isElevated"] = elevated;
  status["detectedElevatedWindow"] = !elevated && state.detected_elevated_window.load();
  status["canRelaunchAsAdmin"] = can_launch_elevated && !elevated;
  status["preferAdminLaunch"] = state.prefer_admin_launch.load();
  status["canPersistAdmin"] = can_launch_elevated;
  status["elevatedAutostartActive"] = elevated_autostart_active;
  return status;
}

bool emit_input_privilege_changed(InputHookState& state, bool elevated,
                                  const std::function<nlohmann::ordered_json()>& status, EventPublisher& publisher) {
  if (elevated) return false;
  if (state.detected_elevated_window.exchange(true)) return false;
  publisher.emit_all(kInputPrivilegeChangedEvent, status());
  publisher.refresh_tray();
  return true;
}

}  // namespace pawvella
