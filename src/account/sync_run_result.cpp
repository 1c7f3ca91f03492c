/*
 * Turns the result of a sync into the JSON object handed to callers, with the account status
 * nested inside it. Keys come out in the order they are assigned here, so moving a line changes
 * the output.
 */
#include "account/sync_run_result.h"

namespace pawvella {

nlohmann::ordered_json sync_run_result_json(const SyncRunResult& result) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["status"] = account_status_json(result.status);
  out["shopUpdated"] = result.shop_updated;
  out["settingsUpdated"] = result.settings_updated;
  out["fishingUpdated"] = result.fishing_updated;
  out["restaurantUpdated"] = result.restaurant_updated;
  out["rhythmUpdated"] = result.rhythm_updated;
  // The key is present even without a notice, with null as its value.
  out["notice"] = result.notice ? nlohmann::ordered_json(*result.notice) : nlohmann::ordered_json(nullptr);
  return out;
}

}  // namespace pawvella
