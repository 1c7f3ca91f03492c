/*
 * Keeps one process-wide set of optional steps and runs each on request, so callers need not know
 * whether its owner has installed it yet. An empty slot costs at most one log line per step, and
 * the caller carries on.
 */
#include "system/system_hooks.h"

#include <atomic>

#include "shell/app_handle.h"
#include "util/log.h"

namespace pawvella {
namespace {

void log_missing_once(std::atomic<bool>& logged, const char* name) {
  if (!logged.exchange(true)) log_line(std::string("the ") + name + " hook is not installed; the step is skipped");
}

}  // namespace

SystemHooks& system_hooks() {
  static SystemHooks hooks;
  return hooks;
}

void refresh_tray(const AppHandle& app) {
  static std::atomic<bool> logged{false};
  if (const auto& hook = system_hooks().refresh_tray) hook(app);
  else log_missing_once(logged, "refresh_tray");
}

void release_guard(const AppHandle& app) {
  static std::atomic<bool> logged{false};
  if (const auto& hook = system_hooks().release_guard) hook(app);
  else log_missing_once(logged, "release_guard");
}

void restart_app(const AppHandle& app) {
  static std::atomic<bool> logged{false};
  // The flush comes before the restart so that the pages can save; without the hook the restart
  // still goes ahead.
  if (const auto& hook = system_hooks().flush_before_quit) hook(app);
  else log_missing_once(logged, "flush_before_quit");
  app.restart();
}

}  // namespace pawvella
