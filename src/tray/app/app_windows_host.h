// The secondary windows' host over the running app: the shell's windows, window control's steps and
// the X11 window system.
#pragma once

#include <functional>
#include <memory>

#include "shell/app_handle.h"
#include "tray/core/windows_host.h"

namespace pawvella {

// `handle_menu_action` receives the ids chosen in native menus popped up by this host.
std::unique_ptr<WindowsHost> make_app_windows_host(const AppHandle& app,
                                                   std::function<void(const std::string&)> handle_menu_action);

}  // namespace pawvella
