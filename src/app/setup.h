// The setup step that runs once the window shell is up.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <vector>

#include "app/setup_steps.h"
#include "webview_cache/cache_marker.h"

namespace pawvella {

class AppHandle;
class SingleInstanceGuard;
class SingleInstancePlatform;

struct SetupEnvironment {
  std::unique_ptr<SingleInstanceGuard> guard;
  SingleInstancePlatform* instance_platform = nullptr;
  bool relaunch_elevated_switch = false;
  bool enable_admin_persist_switch = false;
  // The cache check that ran before the web profile existed.
  std::optional<CacheCheckResult> cache_check;
};

// The start-up sequence: the instance channel and guard, the shared states and stored files, the
// elevated launch, the start-up windows and the worker threads. An error text means the app cannot start.
std::optional<std::string> setup_app(const AppHandle& app, SetupEnvironment environment);
// The steps setup_app runs, in their order.
std::vector<SetupStep> make_setup_steps(const AppHandle& app, SetupEnvironment environment);

}  // namespace pawvella
