// The input privilege status record and the once-per-run "input-privilege-changed" event.
#pragma once

#include <nlohmann/json.hpp>

#include "input_hook/input_hook_state.h"
#include "util/event_publisher.h"

namespace pawvella {

inline constexpr const char* kInputPrivilegeChangedEvent = "input-privilege-changed";

// {platform, isElevated, detectedElevatedWindow, canRelaunchAsAdmin, preferAdminLaunch, canPersistAdmin,
// elevatedAutostartActive}. An elevated launch is refused on this platform, so it is never offered.
nlohmann::ordered_json input_privilege_status(const InputHookState& state, bool elevated,
                                              bool elevated_autostart_active);

// Marks the elevated window as detected and tells every window, once per run and never when elevated.
// Answers whether this call was the one that told them.
bool emit_input_privilege_changed(InputHookState& state, bool elevated, bool elevated_autostart_active,
                                  EventPublisher& publisher);

}  // namespace pawvella
