// The input privilege status the pages, the pet page and the tray show.
#pragma once

#include <nlohmann/json.hpp>

#include "input_hook/input_hook_state.h"

namespace pawvella {

inline constexpr const char* kInputPrivilegeChangedEvent = "input-privilege-changed";

// {platform, isElevated, detectedElevatedWindow, canRelaunchAsAdmin, preferAdminLaunch, canPersistAdmin,
//  elevatedAutostartActive}. `can_launch_elevated` is false where the system offers no elevated
// relaunch (here): then nothing can be relaunched or kept as administrator.
nlohmann::ordered_json input_privilege_status(const InputHookState& state, bool elevated, bool can_launch_elevated,
                                              bool elevated_autostart_active);

}  // namespace pawvella
