// Pet-window control in the running app: its runtime record, the start-up placement and the loop.
#pragma once

#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "window_ctl/pet_window_events.h"
#include "window_ctl/window_ctl.h"

namespace pawvella {

// Registered in the app's state registry by setup; the command bodies find the host through it.
struct WindowCtlRuntime {
  WindowCtl ctl;
};

// The runtime registered at setup, else a host made for this call over `app`.
WindowCtl window_ctl_for(const AppHandle& app, WindowCtlState& state);

// Main thread, once the pet window is built: places and scales the pet from the saved settings, watches
// its events, publishes the monitors' scale factors. Answers the runtime.
std::shared_ptr<WindowCtlRuntime> setup_window_ctl(const AppHandle& app, double pet_scale);

}  // namespace pawvella
