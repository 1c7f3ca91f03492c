#include "window_ctl/hooks.h"

#include <mutex>
#include <set>

#include "util/log.h"

namespace pawvella {
namespace {

std::mutex& hooks_mutex() {
  static std::mutex mutex;
  return mutex;
}
WindowCtlHooks& hooks() {
  static WindowCtlHooks h;
  return h;
}

}  // namespace

void set_refresh_tray_hook(std::function<void()> hook) {
  std::lock_guard lock(hooks_mutex());
  hooks().refresh_tray = std::move(hook);
}
void set_surface_recovery_hook(std::function<void(const std::string&, bool, bool)> hook) {
  std::lock_guard lock(hooks_mutex());
  hooks().schedule_surface_recovery = std::move(hook);
}
void set_webview_transparency_hook(std::function<void(const std::string&)> hook) {
  std::lock_guard lock(hooks_mutex());
  hooks().reapply_webview_transparency = std::move(hook);
}
void set_pet_rebuild_hook(std::function<bool(const std::string&, bool)> hook) {
  std::lock_guard lock(hooks_mutex());
  hooks().request_pet_rebuild = std::move(hook);
}

WindowCtlHooks window_ctl_hooks() {
  std::lock_guard lock(hooks_mutex());
  return hooks();
}

void log_missing_hook(const std::string& what, const std::string& effect) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  {
    std::lock_guard lock(mutex);
    if (!logged.insert(what).second) return;
  }
  log_line(what + " is not registered; " + effect);
}

}  // namespace pawvella
