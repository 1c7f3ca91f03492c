// The answer of every full sync, sign-in, upload and pull.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "account/account_status.h"

namespace pawvella {

struct SyncRunResult {
  AccountStatus status;
  bool shop_updated = false;
  bool settings_updated = false;
  bool fishing_updated = false;
  bool restaurant_updated = false;
  bool rhythm_updated = false;
  std::optional<std::string> notice;
};

// Keys in their fixed order: status, shopUpdated, settingsUpdated, fishingUpdated, restaurantUpdated,
// rhythmUpdated, notice.
nlohmann::ordered_json sync_run_result_json(const SyncRunResult& result);

using SyncRunOutcome = std::variant<SyncRunResult, std::string>;

}  // namespace pawvella
