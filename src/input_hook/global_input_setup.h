// Starts global input at setup, in this order: the password watcher, the raw-input threads, the
// gamepad threads; and registers what the commands need to start music detection.
#pragma once

#include "shell/app_handle.h"

namespace pawvella {

void start_global_input(const AppHandle& app);

}  // namespace pawvella
