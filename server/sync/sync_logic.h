// The sync decisions: a push applied to the stored record, and the records the sync replies carry.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "store/store.h"

namespace pawvella::server {

using Json = nlohmann::json;

// Counters stop here instead of wrapping; pages read them as JavaScript numbers.
inline constexpr uint64_t kMaxCounter = (uint64_t{1} << 53) - 1;

struct PushRequest {
  Json body;  // the whole push body, already checked to be an object
  bool force_preferences = false;
  bool sync_cosmetics = false;
  bool sync_settings = false;
};

struct PushRules {
  uint64_t record_limit = 0;  // bytes of one stored record
  uint64_t stars_per_day = 0;
  uint64_t keystrokes_per_day = 0;
  uint64_t credit_days = 1;  // a device's credit fills up to this many days of earnings
};

struct PushResult {
  SyncRecord record;
  std::string kept;  // the reply's shape, from which push_reply builds it again
};

// A push that must change nothing: its status, the user's message (empty for a server fault) and the line
// to log.
struct PushRefusal {
  int status = 0;
  std::string message;
  std::string log;
};

// Applies one push to the record: star totals (each delta bounded by how far this device's own totals
// moved since its last push and by its earning credit), the progress shop, the minigame merges and the
// preference backups. Refused when a merged record would pass the record limit or a stored record that the
// push would rewrite cannot be read.
[[nodiscard]] std::variant<PushResult, PushRefusal> apply_push(const SyncRecord& stored, const PushRequest& request,
                                                               const PushRules& rules, uint64_t now_ms);

// The reply of a push from the record it left and its kept shape; a retried push gets the same one.
[[nodiscard]] Json push_reply(const SyncRecord& record, const std::string& kept);

// The progress shop of a record (zero totals when the account never pushed).
[[nodiscard]] Json progress_shop(const Progress& progress);
// A stored shop (null or not an object: a new one) with the record's totals.
[[nodiscard]] Json shop_with_totals(Json shop, const Progress& progress);
// The snapshot of a full sync reply.
[[nodiscard]] Json progress_snapshot(const SyncRecord& record);
// The preferences backup; null when nothing is backed up.
[[nodiscard]] Json preferences_snapshot(const PrefBackup& prefs);
[[nodiscard]] Json cloud_summary(const SyncRecord& record);
[[nodiscard]] Json sync_cursor(const Progress& progress);

}  // namespace pawvella::server
