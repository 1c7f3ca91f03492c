// Starts global input at setup, in this order: the password watcher, the raw-input threads, the
// gamepad threads; and registers what the commands need to start music detection.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "shell/app_handle.h"

namespace pawvella {

// `privilege_status` gives the record "input-privilege-changed" carries when an elevated window is seen.
void start_global_input(const AppHandle& app, std::function<nlohmann::ordered_json()> privilege_status);

}  // namespace pawvella
