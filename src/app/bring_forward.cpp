/*
 * Decides what to bring back when the app is activated again, and builds the actions that do it.
 * bring_app_forward works only through the ForwardActions it is given and skips those left empty.
 * app_forward_actions fills them from the app handle and from the process-wide hooks, which owners
 * must install before it is called, because each hook is copied at that moment.
 */
#include "app/bring_forward.h"

#include "shell/app_handle.h"
#include "util/log.h"

namespace pawvella {

std::optional<std::string> choose_forward_minigame(bool fishing_open, bool restaurant_open, bool rhythm_open) {
  if (fishing_open) return "fishing";
  if (restaurant_open) return "restaurant";
  if (rhythm_open) return "rhythm";
  return std::nullopt;
}

void bring_app_forward(const ForwardActions& actions, bool fishing_open, bool restaurant_open, bool rhythm_open) {
  log_line("bring-forward");
  const auto minigame = choose_forward_minigame(fishing_open, restaurant_open, rhythm_open);
  // True only if an open minigame's window was found. With fishing and rhythm both flagged but no
  // fishing window, the pet is rescued; rhythm is not tried.
  const bool shown = minigame && actions.show_minigame && actions.show_minigame(*minigame);
  if (!shown && actions.rescue_pet_window) actions.rescue_pet_window(kActivatePetReason);
  if (actions.schedule_surface_recovery) actions.schedule_surface_recovery(kTrayActivateReason);
  if (actions.show_settings_window && actions.spawn_blocking) {
    // Reports only that the task was not started; a failure inside the task does not show here.
    if (!actions.spawn_blocking(actions.show_settings_window)) log_line("bring-forward: could not open the settings window");
  }
}

ForwardActionHooks& forward_action_hooks() {
  static ForwardActionHooks hooks;
  return hooks;
}

ForwardActions app_forward_actions(const AppHandle& app) {
  ForwardActions actions;
  // The handle is captured by value because the actions may outlive this call.
  actions.show_minigame = [app](const std::string& label) {
    if (!app.has_window(label)) return false;
    app.queue_window_op(label, [](ShellWindow& window) {
      window.unminimize();
      window.show_window();
    });
    // Means the work was queued, not that the window is already visible.
    return true;
  };
  const ForwardActionHooks& hooks = forward_action_hooks();
  if (hooks.rescue_pet_window) {
    actions.rescue_pet_window = [app, hook = hooks.rescue_pet_window](const std::string& reason) { hook(app, reason); };
  } else {
    // Until the pet window control is in place, bringing the pet back means showing it again.
    actions.rescue_pet_window = [app](const std::string&) {
      app.queue_window_op("pet", [](ShellWindow& window) {
        window.unminimize();
        window.show_window();
        window.raise();
      });
    };
  }
  // Unlike the pet rescue, this and the settings step have no fallback: without a hook they stay
  // empty and bring_app_forward passes over them.
  if (hooks.schedule_surface_recovery)
    actions.schedule_surface_recovery = [app, hook = hooks.schedule_surface_recovery](const std::string& reason) {
      hook(app, reason);
    };
  if (hooks.show_settings_window)
    actions.show_settings_window = [app, hook = hooks.show_settings_window] { hook(app); };
  actions.spawn_blocking = [app](std::function<void()> task) { return app.spawn_blocking(std::move(task)); };
  return actions;
}

}  // namespace pawvella
