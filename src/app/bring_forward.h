// What a second launch does to the running instance: bring back the game or the pet, open settings.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pawvella {

class AppHandle;

// The minigame window to bring back: fishing, else restaurant, else rhythm, by their open flags.
std::optional<std::string> choose_forward_minigame(bool fishing_open, bool restaurant_open, bool rhythm_open);

// The steps bring_app_forward takes; owners of the pet window, surface recovery and the settings
// window install theirs. Each is called off the main thread and queues its own window work.
struct ForwardActions {
  // Queues "unminimize" and "show" for the window; false when no such window exists.
  std::function<bool(const std::string& label)> show_minigame;
  // The pet-window rescue with its reset and rescue flags both false (reason "activate_pet_window").
  std::function<void(const std::string& reason)> rescue_pet_window;
  std::function<void(const std::string& reason)> schedule_surface_recovery;
  // Opens the settings window without a sheet; called on a blocking task.
  std::function<void()> show_settings_window;
  // Starts a blocking task.
  std::function<bool(std::function<void()>)> spawn_blocking;
};

inline constexpr const char* kActivatePetReason = "activate_pet_window";
inline constexpr const char* kTrayActivateReason = "tray_activate";

void bring_app_forward(const ForwardActions& actions, bool fishing_open, bool restaurant_open, bool rhythm_open);

// The actions of the running app: minigame and pet windows shown on the main thread, and the owners'
// recovery and settings steps once they are installed in forward_action_hooks().
ForwardActions app_forward_actions(const AppHandle& app);

struct ForwardActionHooks {
  std::function<void(const AppHandle&, const std::string& reason)> rescue_pet_window;
  std::function<void(const AppHandle&, const std::string& reason)> schedule_surface_recovery;
  std::function<void(const AppHandle&)> show_settings_window;
};
ForwardActionHooks& forward_action_hooks();

}  // namespace pawvella
