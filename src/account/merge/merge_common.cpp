/*
 * Turns loosely typed JSON members into plain values and settles small differences between two
 * copies. The field readers share one member lookup and answer a missing or wrongly typed value
 * with 0, false, null or an empty result, so callers can chain them without checking first. The
 * functions keep no state between calls.
 */
#include "account/merge/merge_common.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pawvella::merge {
namespace {

// 2^64 as a double: every finite double below it truncates into a uint64_t.
constexpr double kTwoTo64 = 18446744073709551616.0;
// From 2^52 on every double is a whole number, so there are no decimals left to round.
constexpr double kNoFractionAbove = 4503599627370496.0;

constexpr std::array<std::string_view, 3> kForbiddenKeys = {"__proto__", "prototype", "constructor"};
constexpr std::array<std::string_view, 3> kDifficulties = {"chill", "groove", "fever"};
constexpr size_t kChartTrackMaxBytes = 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Checks the form only. Fixed width and zero padding make text order equal date order, which the
// daily counter merge relies on.
bool is_date_key(std::string_view text) {
  if (text.size() != 10) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool hyphen = i == 4 || i == 7;
    if (hyphen ? text[i] != '-' : !is_digit(text[i])) return false;
  }
  return true;
}

}  // namespace

uint64_t read_count(const Json& value) {
  // Has to come first: is_number_integer is also true for unsigned values, and one above INT64_MAX
  // would turn negative in the signed branch and read as 0.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    return n < 0 ? 0 : static_cast<uint64_t>(n);
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < 0) return 0;
    // Converting a double this large to uint64_t is undefined, so it saturates; below that the
    // cast truncates, 7.9 to 7.
    if (d >= kTwoTo64) return kCountMax;
    return static_cast<uint64_t>(d);
  }
  return 0;
}

// The pointer leads into the object itself, so it is valid only while that member exists.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json* find_object(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member && member->is_object() ? member : nullptr;
}

uint64_t read_counter_field(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member ? read_count(*member) : 0;
}

bool read_flag(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member && member->is_boolean() && member->get<bool>();
}

// Returns a view into the caller's text, which must outlive it; text of nothing but whitespace
// gives an empty view.
std::string_view trim_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

std::string read_date_key(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member || !member->is_string()) return {};
  const std::string_view trimmed = trim_space(member->get_ref<const std::string&>());
  return is_date_key(trimmed) ? std::string(trimmed) : std::string();
}

// Counts of different days are not compared: 55 from an earlier day against 3 from a later one
// gives 3, while 12 and 20 on the same day give 20.
DailyCounter merge_daily_counter(const Json& first, const Json& second, std::string_view date_key,
                                 std::string_view count_key, uint64_t cap) {
  const std::string df = read_date_key(first, date_key);
  const std::string ds = read_date_key(second, date_key);
  const auto count_of = [&](const Json& record) { return std::min(read_counter_field(record, count_key), cap); };
  if (!df.empty() && !ds.empty()) {
    if (df == ds) return {df, std::max(count_of(first), count_of(second))};
    return df > ds ? DailyCounter{df, count_of(first)} : DailyCounter{ds, count_of(second)};
  }
  if (!df.empty()) return {df, count_of(first)};
  if (!ds.empty()) return {ds, count_of(second)};
  return {};
}

void put_daily_counter(Json& record, const DailyCounter& counter, std::string_view date_key,
                       std::string_view count_key) {
  record[std::string(date_key)] = counter.date;
  record[std::string(count_key)] = counter.count;
}

// Swapping the two texts gives the same result. With the default auto, auto and dark give dark;
// light and dark also give dark, the smaller in byte order.
std::string pick_tied_preference(std::string_view first, std::string_view second, std::string_view fallback) {
  if (first == second) return std::string(first);
  if (first == fallback) return std::string(second);
  if (second == fallback) return std::string(first);
  // std::string_view compares bytes as unsigned char, so this is byte order.
  return std::string(second < first ? second : first);
}

bool is_forbidden_key(std::string_view key) {
  return std::find(kForbiddenKeys.begin(), kForbiddenKeys.end(), key) != kForbiddenKeys.end();
}

bool is_shaped_id(std::string_view text, size_t max_bytes) {
  // The forbidden keys need their own check, as all three consist of characters that the shape
  // test accepts.
  if (text.empty() || text.size() > max_bytes || is_forbidden_key(text)) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_digit(c) || c == '_' || (c >= 'a' && c <= 'z'); });
}

std::optional<std::string> read_shaped_id(const Json* value, size_t max_bytes) {
  if (!value || !value->is_string()) return std::nullopt;
  const std::string_view trimmed = trim_space(value->get_ref<const std::string&>());
  if (!is_shaped_id(trimmed, max_bytes)) return std::nullopt;
  return std::string(trimmed);
}

std::optional<ChartRecordKey> parse_chart_record_key(std::string_view key) {
  // Splits at the first colon, so a second one ends up in the difficulty and fails the list:
  // a:chill:x is refused. Nothing is trimmed here.
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view track = key.substr(0, colon);
  const std::string_view difficulty = key.substr(colon + 1);
  if (!is_shaped_id(track, kChartTrackMaxBytes)) return std::nullopt;
  if (std::find(kDifficulties.begin(), kDifficulties.end(), difficulty) == kDifficulties.end()) return std::nullopt;
  return ChartRecordKey{std::string(track), std::string(difficulty)};
}

Json merge_equipped_title(const Json& local, const Json& cloud, bool tied, bool cloud_newer) {
  constexpr size_t kTitleMaxBytes = 48;
  const auto l = read_shaped_id(find_member(local, "equippedTitleId"), kTitleMaxBytes);
  const auto c = read_shaped_id(find_member(cloud, "equippedTitleId"), kTitleMaxBytes);
  if (!tied) {
    // The newer side decides even when it has no valid title, so a title taken off there isn't
    // restored from the older copy.
    const auto& newer = cloud_newer ? c : l;
    return newer ? Json(*newer) : Json(nullptr);
  }
  if (l && c) return std::min(*l, *c);
  if (l || c) return l ? *l : *c;
  return nullptr;
}

uint64_t earliest_nonzero(uint64_t a, uint64_t b) {
  // A plain minimum would let the unknown 0 win: 0 and 500 give 500, and two zeros give 0.
  if (a != 0 && b != 0) return std::min(a, b);
  return a != 0 ? a : b;
}

// Tests before adding, since a + b could wrap; kCountMax - b can't underflow. UINT64_MAX - 1 plus
// 5 gives UINT64_MAX.
uint64_t saturating_add(uint64_t a, uint64_t b) { return a > kCountMax - b ? kCountMax : a + b; }

void put_larger_counts(Json& out, const Json& first, const Json& second, std::span<const std::string_view> keys) {
  for (const std::string_view key : keys)
    out[std::string(key)] = std::max(read_counter_field(first, key), read_counter_field(second, key));
}

std::optional<double> read_finite_number(const Json& object, std::string_view key) {
  const Json* value = find_member(object, key);
  if (!value || !value->is_number()) return std::nullopt;
  const double d = value->get<double>();
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

double read_non_negative_number(const Json* value) {
  if (!value || !value->is_number()) return 0;
  const double d = value->get<double>();
  return std::isfinite(d) && d >= 0 ? d : 0;
}

double round_decimals(double value, int decimals) {
  if (!std::isfinite(value) || std::fabs(value) >= kNoFractionAbove) return value;
  const double scale = std::pow(10.0, decimals);
  // 1.25 to one decimal scales to 12.5, rounds to 13 and gives 1.3.
  return std::round(value * scale) / scale;
}

std::vector<std::string> text_items(const Json* value) {
  std::vector<std::string> items;
  if (!value || !value->is_array()) return items;
  // Items that aren't text are skipped, so positions can shift: a, 3, b gives a, b.
  for (const Json& item : *value)
    if (item.is_string()) items.push_back(item.get<std::string>());
  return items;
}

}  // namespace pawvella::merge
