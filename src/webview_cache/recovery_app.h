// Web-view and surface recovery over the running app: one process-wide instance of each, the pet's
// failure handler, the surface watcher and the page commands.
#pragma once

#include <functional>
#include <string>

#include "commands/command_registry.h"

namespace pawvella {

class AppHandle;
class ShellWindow;
class PetRecovery;
class SurfaceRecovery;

// Creates both recoveries over `app` and registers them with pet-window control's hooks. Main thread,
// once the shell runs.
void install_webview_recovery(const AppHandle& app);
// Null before install_webview_recovery.
PetRecovery* pet_recovery();
SurfaceRecovery* surface_recovery();

// Runs on every rebuilt pet window after the recovery's own steps (the app attaches its handlers).
void set_rebuilt_pet_hook(std::function<void(ShellWindow&)> hook);

// Watches the pet page's render process: a crash or kill reloads the page.
void attach_pet_process_failed_handler(ShellWindow& window);

// Main thread: the surface watcher "PawvellaSurfaceWatcher" (screens, logind sleep and unlock, the
// compositor selection). A later call keeps the first watcher.
void spawn_surface_watcher(const AppHandle& app);

// recover_pet_webview, ack_pet_flush_state, set_pet_memory_target; each only from the pet window.
void bind_webview_cache_commands(CommandRegistry& registry);

}  // namespace pawvella
