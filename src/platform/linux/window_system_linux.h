// The X11 window system: an xcb connection of its own per instance, EWMH when a window manager runs.
#pragma once

#include <memory>
#include <string>

#include "platform/window_system.h"

namespace pawvella {

// Opens a connection to `display` (empty: $DISPLAY); null when it cannot be opened.
std::unique_ptr<WindowSystem> open_linux_window_system(const std::string& display = {});

// A factory whose instances each open their own connection (null when the display is gone).
WindowSystemFactory linux_window_system_factory(std::string display = {});

}  // namespace pawvella
