// Pet-window control in the running app: its runtime record, the start-up placement and the loop.
#pragma once

#include <optional>
#include <string>

#include "shell/app_handle.h"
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

// The pet window's event handler: the rectangle and insets on moves, surface recovery when it leaves
// the minimised state, the destroy count when it is gone.
void on_pet_window_event(const WindowCtl& ctl, const WindowCtlHost::PetWindowEvent& event, bool& was_minimised);

}  // namespace pawvella
