// Steps that other areas own and install once they are built: the tray's rebuild and the quit
// worker's page flush. A missing one is logged by name the first time it is needed.
#pragma once

#include <functional>

namespace pawvella {

class AppHandle;

struct SystemHooks {
  std::function<void(const AppHandle&)> refresh_tray;
  // Asks the pages to save and waits for them, bounded, before the app quits to restart.
  std::function<void(const AppHandle&)> flush_before_quit;
  // Drops the single-instance lock so that a new instance can start (the app's start-up installs it).
  std::function<void(const AppHandle&)> release_guard;
};

SystemHooks& system_hooks();

void refresh_tray(const AppHandle& app);
void release_guard(const AppHandle& app);
// A normal quit (the pages have saved), then this program started again in this process's place.
void restart_app(const AppHandle& app);

}  // namespace pawvella
