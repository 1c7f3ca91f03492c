// The input privilege status the pages, the pet page and the tray show.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "input_hook/input_hook_state.h"
#include "util/event_publisher.h"

namespace pawvella {

inline constexpr const char* kInputPrivilegeChangedEvent = "input-privilege-changed";

// {platform, isElevated, detectedElevatedWindow, canRelaunchAsAdmin, preferAdminLaunch, canPersistAdmin,
//  elevatedAutostartActive}. `can_launch_elevated` is false where the system offers no elevated
// relaunch (here): then nothing can be relaunched or kept as administrator.
nlohmann::ordered_json input_privilege_status(const InputHookState& state, bool elevated, bool can_launch_elevated,
                                              bool elevated_autostart_active);

// Marks the elevated window as detected and sends `status()`, read after that, to every window and
// refreshes the tray: once per run, and never when elevated. Answers whether this call sent it.
bool emit_input_privilege_changed(InputHookState& state, bool elevated,
                                  const std::function<nlohmann::ordered_json()>& status, EventPublisher& publisher);

}  // namespace pawvella
