// The setup step that runs once the window shell is up.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pawvella {

class AppHandle;
class SingleInstanceGuard;
class SingleInstancePlatform;

struct SetupEnvironment {
  std::unique_ptr<SingleInstanceGuard> guard;
  SingleInstancePlatform* instance_platform = nullptr;
  bool relaunch_elevated_switch = false;
  bool enable_admin_persist_switch = false;
};

// Wires the instance channel, keeps the guard as a shared state, sets the window icon and builds the
// pet window. An error text means the app cannot start.
std::optional<std::string> setup_app(const AppHandle& app, SetupEnvironment environment);

}  // namespace pawvella
