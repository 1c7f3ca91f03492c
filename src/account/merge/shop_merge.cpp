/*
 * Combines a cloud shop state with the local one without losing what changed locally after a push.
 * merge_shop_state_at treats the pushed copy as the baseline, measures what the current copy
 * gained and spent since, lets the cloud values overwrite the economy keys and then adds those
 * differences on top. apply_pulled_cosmetics_at is the simpler route: it takes cosmetics and joins
 * unlocked ids but leaves stars alone. Both share take_cosmetics for the version rule, and each
 * has a wrapper that supplies the current time.
 */
#include "account/merge/shop_merge.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "account/merge/progress_json.h"
#include "util/time.h"

namespace pawvella::merge {
namespace {

// The first double too large for uint64_t. The largest uint64_t has no exact double, so the range
// test uses this bound with >=.
constexpr double kTwoTo64 = 18446744073709551616.0;

constexpr std::array<std::string_view, 5> kEconomyKeys = {"stars", "lifetimeStars", "lifetimeKeystrokes",
                                                          "actionProgress", "unlockedIds"};
constexpr std::array<std::string_view, 9> kCosmeticKeys = {
    "equippedBySpecies", "sceneOutfitsBySpecies", "equippedKeyboardId", "equippedBubbleId",  "bubbleScales",
    "accessoryColors",   "accessoryScales",       "accessoryMaterials", "recentCustomColors"};
// The cosmetic keys whose presence in a cloud state limits how far the local version may raise the
// result in shop_state_version.
constexpr std::array<std::string_view, 5> kPerSpeciesKeys = {
    "equippedBySpecies", "sceneOutfitsBySpecies", "accessoryColors", "accessoryScales", "accessoryMaterials"};

uint64_t int_field(const Json& record, std::string_view key) {
  return read_shop_integer(find_member(record, key)).value_or(0);
}

// Never less than the stars in hand, so the subtraction in spent cannot wrap. Stars 30 with
// lifetimeStars 100 give 70 spent; without lifetimeStars they give 0.
uint64_t lifetime(const Json& record) {
  return std::max(int_field(record, "stars"), int_field(record, "lifetimeStars"));
}
uint64_t spent(const Json& record) { return lifetime(record) - int_field(record, "stars"); }
uint64_t floored_difference(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

// Without a clock reading the result is 0, which loses to any stored time in the maximums where it
// is used.
uint64_t now_ms_or_zero() {
  const auto now = unix_now();
  return now ? static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*now).count()) : 0;
}

uint64_t version_or_one(const Json& record) { return read_shop_integer(find_member(record, "version")).value_or(1); }

// The text items of `list` followed by each of `extra` not yet listed.
Json append_missing(const std::vector<std::string>& list, const std::vector<std::string>& extra) {
  std::vector<std::string> ids = list;
  for (const std::string& id : extra)
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

// Takes the pulled cosmetic keys and the version they imply, as a preference pull does.
void take_cosmetics(Json& result, uint64_t local_version, const Json& cloud) {
  const uint64_t version = shop_state_version(local_version, cloud);
  // A version of 1 is written only if the cloud state names a version itself. Keys absent from the
  // cloud keep their local value.
  if (version > 1 || find_member(cloud, "version")) result["version"] = version;
  for (const std::string_view key : kCosmeticKeys)
    if (const Json* value = find_member(cloud, key)) result[std::string(key)] = *value;
}

}  // namespace

// Negative, fractional and out-of-range numbers give no value rather than 0, so the caller picks
// the fallback: 0 for amounts, 1 for versions.
std::optional<uint64_t> read_shop_integer(const Json* value) {
  if (!value || !value->is_number()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  if (value->is_number_integer()) {
    const auto n = value->get<int64_t>();
    return n < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(n));
  }
  // A peer may write a whole number as 120.0; it must not read as 0 and cost stars.
  const double d = value->get<double>();
  if (!std::isfinite(d) || d < 0 || d >= kTwoTo64 || std::trunc(d) != d) return std::nullopt;
  return static_cast<uint64_t>(d);
}

uint64_t shop_state_version(uint64_t local_version, const Json& cloud) {
  const uint64_t v = version_or_one(cloud);
  if (v >= 3) return v;
  const bool per_species = std::any_of(kPerSpeciesKeys.begin(), kPerSpeciesKeys.end(),
                                       [&](std::string_view key) { return find_member(cloud, key) != nullptr; });
  // With a local version of 5 and a cloud state without a version, per-species keys give 2 and
  // their absence gives 5.
  return per_species ? std::max<uint64_t>(v, std::min<uint64_t>(local_version, 2)) : std::max(v, local_version);
}

Json merge_shop_state_at(const std::optional<Json>& pushed_in, const std::optional<Json>& current_in,
                         const Json& cloud_in, bool include_cosmetics, uint64_t now_ms) {
  const Json* pushed = usable_copy(pushed_in);
  const Json* current = usable_copy(current_in);
  static const Json kEmpty = Json::object();
  const Json& cloud = is_usable_object(cloud_in) ? cloud_in : kEmpty;

  // The current copy is the base because it holds the latest local state; the pushed one serves
  // only when there is no current copy.
  const Json* base = current ? current : pushed;
  Json result = base && base->is_object() ? *base : Json::object();
  if (!result.contains("version")) result["version"] = 1;
  // Both values are read before cloud keys are written over the result.
  const uint64_t base_version = version_or_one(result);
  const uint64_t base_updated = int_field(result, "updatedAt");

  uint64_t gained = 0;
  uint64_t spent_gain = 0;
  uint64_t keystrokes = 0;
  std::optional<uint64_t> action_progress;
  std::vector<std::string> new_ids;
  // Differences need both copies. With only one there is no baseline, so the cloud economy is
  // taken without additions.
  if (pushed && current) {
    // Pushed stars 100 of lifetime 100 and current stars 90 of lifetime 120 mean 20 gained and 30
    // spent. On cloud stars 150 of lifetime 160 this gives stars 140 of lifetime 180.
    gained = floored_difference(lifetime(*current), lifetime(*pushed));
    spent_gain = floored_difference(spent(*current), spent(*pushed));
    keystrokes =
        floored_difference(int_field(*current, "lifetimeKeystrokes"), int_field(*pushed, "lifetimeKeystrokes"));
    if (gained > 0 || keystrokes > 0) action_progress = read_shop_integer(find_member(*current, "actionProgress"));
    const Json* pushed_list = find_member(*pushed, "unlockedIds");
    const bool pushed_is_list = pushed_list && pushed_list->is_array();
    const std::vector<std::string> pushed_ids = text_items(pushed_list);
    // If the pushed copy had no list, every current id counts as new, so none is lost to the cloud
    // list.
    for (const std::string& id : text_items(find_member(*current, "unlockedIds")))
      if (!pushed_is_list || std::find(pushed_ids.begin(), pushed_ids.end(), id) == pushed_ids.end())
        new_ids.push_back(id);
  }

  for (const std::string_view key : kEconomyKeys)
    if (const Json* value = find_member(cloud, key)) result[std::string(key)] = *value;
  if (include_cosmetics) take_cosmetics(result, base_version, cloud);

  bool changed = false;
  if (gained > 0 || spent_gain > 0 || keystrokes > 0) {
    const uint64_t stars = int_field(result, "stars");
    // Written before stars, because lifetime reads stars as well; the other order could count the
    // gain twice.
    result["lifetimeStars"] = saturating_add(lifetime(result), gained);
    result["stars"] = floored_difference(saturating_add(stars, gained), spent_gain);
    result["lifetimeKeystrokes"] = saturating_add(int_field(result, "lifetimeKeystrokes"), keystrokes);
    if (action_progress) result["actionProgress"] = *action_progress;
    changed = true;
  }
  if (!new_ids.empty()) {
    Json merged_ids = append_missing(text_items(find_member(result, "unlockedIds")), new_ids);
    // Ids the cloud already has leave the list equal, so they do not cause a new updatedAt.
    if (result["unlockedIds"] != merged_ids) {
      result["unlockedIds"] = std::move(merged_ids);
      changed = true;
    }
  }
  // Only local additions move the time forward. Otherwise the base keeps its own time, and the
  // cloud time is used only if the base has none.
  if (changed)
    result["updatedAt"] = std::max({base_updated, int_field(cloud, "updatedAt"), now_ms});
  else
    result["updatedAt"] = base_updated != 0 ? base_updated : int_field(cloud, "updatedAt");
  return result;
}

Json merge_shop_state(const std::optional<Json>& pushed, const std::optional<Json>& current, const Json& cloud,
                      bool include_cosmetics) {
  return merge_shop_state_at(pushed, current, cloud, include_cosmetics, now_ms_or_zero());
}

Json apply_pulled_cosmetics_at(const std::optional<Json>& local_in, const Json& pulled_in, uint64_t now_ms) {
  const Json* local = usable_copy(local_in);
  static const Json kEmpty = Json::object();
  const Json& pulled = is_usable_object(pulled_in) ? pulled_in : kEmpty;
  Json result = local && local->is_object() ? *local : Json::object();
  const uint64_t local_updated = int_field(result, "updatedAt");

  take_cosmetics(result, version_or_one(result), pulled);
  const Json* pulled_ids = find_member(pulled, "unlockedIds");
  if (pulled_ids && pulled_ids->is_array())
    result["unlockedIds"] = append_missing(text_items(find_member(result, "unlockedIds")), text_items(pulled_ids));
  // Unlike the full merge, this always moves the time up to at least now_ms, even if nothing
  // changed.
  result["updatedAt"] = std::max({int_field(pulled, "updatedAt"), local_updated, now_ms});
  return result;
}

Json apply_pulled_cosmetics(const std::optional<Json>& local, const Json& pulled) {
  return apply_pulled_cosmetics_at(local, pulled, now_ms_or_zero());
}

}  // namespace pawvella::merge
