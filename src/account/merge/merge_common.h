// Value reading and small helpers shared by the record merges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella::merge {

using Json = nlohmann::json;

inline constexpr uint64_t kCountMax = UINT64_MAX;

// A value as a count: a non-negative integer, a finite non-negative fraction truncated (saturating),
// anything else 0.
[[nodiscard]] uint64_t read_count(const Json& value);
// The count under a key; 0 when the value is not an object or lacks the key.
[[nodiscard]] uint64_t read_counter_field(const Json& object, std::string_view key);
// Set only by the JSON value true.
[[nodiscard]] bool read_flag(const Json& object, std::string_view key);
// The trimmed text under the key when it is a ten-character date key, else the empty text.
[[nodiscard]] std::string read_date_key(const Json& object, std::string_view key);

// The member under a key, or null when the value is not an object or lacks the key.
[[nodiscard]] const Json* find_member(const Json& object, std::string_view key);
// The member under a key when it is an object, else null.
[[nodiscard]] const Json* find_object(const Json& object, std::string_view key);

struct DailyCounter {
  std::string date;
  uint64_t count = 0;
};

// A day-bound counter of two records: the later day wins, the same day keeps the larger count.
[[nodiscard]] DailyCounter merge_daily_counter(const Json& first, const Json& second, std::string_view date_key,
                                               std::string_view count_key, uint64_t cap);
// Writes a merged daily counter into a record under its two keys.
void put_daily_counter(Json& record, const DailyCounter& counter, std::string_view date_key,
                       std::string_view count_key);

// A text preference of two tied copies: a value equal to the default yields to the other.
[[nodiscard]] std::string pick_tied_preference(std::string_view first, std::string_view second,
                                               std::string_view fallback);

struct ChartRecordKey {
  std::string track_id;
  std::string difficulty;
};

// Splits "track:difficulty"; none for a track id that is not [a-z0-9_]{1,40} or a difficulty other than
// chill, groove or fever.
[[nodiscard]] std::optional<ChartRecordKey> parse_chart_record_key(std::string_view key);

// "__proto__", "prototype" and "constructor".
[[nodiscard]] bool is_forbidden_key(std::string_view key);
// 1..max_bytes bytes of [0-9a-z_] and not a forbidden key.
[[nodiscard]] bool is_shaped_id(std::string_view text, size_t max_bytes);
// The text of a value, trimmed, when it is a shaped id; none otherwise.
[[nodiscard]] std::optional<std::string> read_shaped_id(const Json* value, size_t max_bytes);
[[nodiscard]] std::string_view trim_space(std::string_view text);

// The equipped title of two copies, each a shaped id of at most 48 bytes (trimmed) or none: the newer
// side's, or on a tie the smaller of two ids, else the one present, else null.
[[nodiscard]] Json merge_equipped_title(const Json& local, const Json& cloud, bool tied, bool cloud_newer);

// The earlier of two times, where 0 means unknown.
[[nodiscard]] uint64_t earliest_nonzero(uint64_t a, uint64_t b);
[[nodiscard]] uint64_t saturating_add(uint64_t a, uint64_t b);
// Each listed key set to the larger of the two counts.
void put_larger_counts(Json& out, const Json& first, const Json& second, std::span<const std::string_view> keys);
// The number under a key when it is finite; none otherwise.
[[nodiscard]] std::optional<double> read_finite_number(const Json& object, std::string_view key);
// A value as a finite, non-negative number (integers converted); 0 otherwise.
[[nodiscard]] double read_non_negative_number(const Json* value);
// Rounds to the given number of decimals, halves away from zero; values too large to carry decimals stay.
[[nodiscard]] double round_decimals(double value, int decimals);
// The text items of an array, in order; none when the value is not an array.
[[nodiscard]] std::vector<std::string> text_items(const Json* value);

}  // namespace pawvella::merge
