// Reading the summary's columns from a row of either store (both rows number their columns from 0).
#pragma once

#include "store/store.h"

namespace pawvella::server {

// The counts at columns `first` (known: 1 or 0) to `first` + 5.
template <typename Row>
std::optional<CloudCounts> counts_at(const Row& row, int first) {
  if (row.column_number(first) != 1) return std::nullopt;
  return CloudCounts{row.column_number(first + 1), row.column_number(first + 2), row.column_number(first + 3),
                     row.column_number(first + 4), row.column_number(first + 5)};
}

// The progress part of the summary: SELECT kSummaryProgressColumns FROM progress.
inline constexpr const char* kSummaryProgressColumns =
    "lifetime_stars, spent_stars, keystrokes, counts_known, unlocked_count, fishing_discovered, fishing_workshop, "
    "restaurant_cleared, rhythm_cleared, record_bytes";
template <typename Row>
void read_progress_summary(const Row& row, SyncSummary& out) {
  out.lifetime_stars = row.column_number(0);
  out.spent_stars = row.column_number(1);
  out.keystrokes = row.column_number(2);
  out.counts = counts_at(row, 3);
  out.record_bytes = row.column_number(9);
}

// The backups part: SELECT kSummaryBackupColumns FROM pref_backup.
inline constexpr const char* kSummaryBackupColumns =
    "CASE WHEN cosmetics_json IS NULL THEN 0 ELSE 1 END, cosmetics_updated_at, "
    "CASE WHEN settings_json IS NULL THEN 0 ELSE 1 END, settings_updated_at, backup_bytes";
template <typename Row>
void read_backup_summary(const Row& row, SyncSummary& out) {
  out.has_cosmetics = row.column_number(0) == 1;
  out.cosmetics_updated_at = row.column_number(1);
  out.has_settings = row.column_number(2) == 1;
  out.settings_updated_at = row.column_number(3);
  out.backup_bytes = row.column_number(4);
}

}  // namespace pawvella::server
