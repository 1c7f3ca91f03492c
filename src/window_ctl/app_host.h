// Pet-window control's host over the running app: its handle, the shell's windows, the state store
// and the X11 window system.
#pragma once

#include <memory>

#include "platform/window_system.h"
#include "shell/app_handle.h"
#include "window_ctl/host.h"

namespace pawvella {

class StateStore;

// `windows` opens a window system per thread; the main thread's is opened on first use.
std::shared_ptr<WindowCtlHost> make_app_window_ctl_host(AppHandle app, WindowSystemFactory windows);

}  // namespace pawvella
