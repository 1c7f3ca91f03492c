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
  uint64_t credit_days = 1;  // the account's credit fills up to this many days of earnings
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
// moved since its last push and by the account's earning credit, which all its devices share; spending
// past the earnings is kept as owed), the progress shop, the minigame merges, the preference backups and
// the summary's counts. Refused when a merged record would pass the record limit or a stored record that
// the push would rewrite cannot be read.
[[nodiscard]] std::variant<PushResult, PushRefusal> apply_push(const SyncRecord& stored, const PushRequest& request,
                                                               const PushRules& rules, uint64_t now_ms);

// The reply text of a push from the record it left and its kept shape; a retried push gets the same one.
// `shop_current` when the record's shop text was written with its totals by this push.
[[nodiscard]] std::string push_reply_text(const SyncRecord& record, const std::string& kept, bool shop_current);
// The reply text of a preferences pull.
[[nodiscard]] std::string pull_reply_text(const PrefBackup& prefs);

// Stars to spend: what was earned less what was spent, never below 0.
[[nodiscard]] uint64_t star_balance(uint64_t lifetime, uint64_t spent);
// The progress shop of a record (zero totals when the account never pushed).
[[nodiscard]] Json progress_shop(const Progress& progress);
// A stored shop (null or not an object: a new one) with the record's totals.
[[nodiscard]] Json shop_with_totals(Json shop, const Progress& progress);
// The snapshot of a full sync reply.
[[nodiscard]] Json progress_snapshot(const SyncRecord& record);
// The preferences backup; null when nothing is backed up.
[[nodiscard]] Json preferences_snapshot(const PrefBackup& prefs);
// The counts of the summary, from the records themselves.
[[nodiscard]] CloudCounts count_records(const Progress& progress);
// The account summary; its counts must be known.
[[nodiscard]] Json cloud_summary(const SyncSummary& summary);
[[nodiscard]] Json sync_cursor(const Progress& progress);

}  // namespace pawvella::server
