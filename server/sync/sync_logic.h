// The sync decisions: a push applied to the stored record, and the records the sync replies carry.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "store/store.h"

namespace pawvella::server {

using Json = nlohmann::json;

struct PushRequest {
  Json body;  // the whole push body, already checked to be an object
  bool force_preferences = false;
  bool sync_cosmetics = false;
  bool sync_settings = false;
};

struct PushResult {
  SyncRecord record;
  Json reply;
};

// Applies one push to the record: star totals (each delta bounded by how far this device's own totals
// moved since its last push), the progress shop, the minigame merges and the preference backups.
[[nodiscard]] PushResult apply_push(const SyncRecord& stored, const PushRequest& request, uint64_t now_ms);

// The progress shop of a record (zero totals when the account never pushed).
[[nodiscard]] Json progress_shop(const Progress& progress);
// The snapshot of a full sync reply.
[[nodiscard]] Json progress_snapshot(const SyncRecord& record);
// The preferences backup; null when nothing is backed up.
[[nodiscard]] Json preferences_snapshot(const PrefBackup& prefs);
[[nodiscard]] Json cloud_summary(const SyncRecord& record);
[[nodiscard]] Json sync_cursor(const Progress& progress);

}  // namespace pawvella::server
