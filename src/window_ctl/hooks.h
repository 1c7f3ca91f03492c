// Hooks the areas around pet-window control fill at start: the tray, surface recovery and the pet
// rebuild. A hook that is called before it is registered says so once in the log.
#pragma once

#include <functional>
#include <string>

namespace pawvella {

struct WindowCtlHooks {
  std::function<void()> refresh_tray;
  std::function<void(const std::string& reason, bool deep, bool gpu)> schedule_surface_recovery;
  std::function<void(const std::string& label)> reapply_webview_transparency;
  // True when a rebuild started.
  std::function<bool(const std::string& reason, bool force_flush)> request_pet_rebuild;
};

void set_refresh_tray_hook(std::function<void()> hook);
void set_surface_recovery_hook(std::function<void(const std::string&, bool, bool)> hook);
void set_webview_transparency_hook(std::function<void(const std::string&)> hook);
void set_pet_rebuild_hook(std::function<bool(const std::string&, bool)> hook);
WindowCtlHooks window_ctl_hooks();

// Logs "{what} is not registered; {effect}" the first time a hook of that name is missed.
void log_missing_hook(const std::string& what, const std::string& effect);

}  // namespace pawvella
