// Shared state of the updater: the cached check result and the pending update, each behind its own lock.
#pragma once

#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace pawvella {

struct UpdaterState {
  std::mutex check_mutex;
  std::optional<nlohmann::json> cached_check;
  std::mutex pending_mutex;
  std::optional<nlohmann::json> pending_update;
};

}  // namespace pawvella
