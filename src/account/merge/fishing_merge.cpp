/*
 * Merges the cloud and the local copy of a fishing record into one new JSON object.
 * merge_fishing_state settles the cases where a copy is unusable, and merge_fishing_state_objects
 * does the work when both are objects. Progress is kept from both sides, by the larger count or
 * the union of entries, while choices such as rod, title, tank and preferences follow the copy
 * with the later updatedAt, with exceptions for old versions. The inputs stay unchanged. Two
 * counting functions at the end summarise a record.
 */
#include "account/merge/fishing_merge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "account/merge/fishing_workshop.h"
#include "account/merge/progress_json.h"

namespace pawvella::merge {
namespace {

constexpr uint64_t kDailyStarCap = 100;
constexpr size_t kTankCapacity = 30;
constexpr uint64_t kMilestoneMax = 1000;
// Stands in for a maximum weight that is missing or unusable.
constexpr double kDefaultWeightKg = 0.1;
constexpr std::string_view kDefaultRod = "rod_bamboo";

constexpr std::array<std::string_view, 8> kStatKeys = {"manualCatches",     "idleCatches",  "goldenCatches",
                                                       "giantCatches",      "shinyCatches", "legendaryCatches",
                                                       "shinyGiantCatches", "nightCatches"};

struct Preference {
  std::string_view key;
  Json fallback;
};

// Held in a function-local static, built on the first call, because the Json fallbacks cannot be
// compile-time constants like the key list above.
const std::array<Preference, 6>& preference_keys() {
  static const std::array<Preference, 6> keys = {{{"artStyle", "pixel"},
                                                  {"tankTheme", "auto"},
                                                  {"fishingTimeMode", "auto"},
                                                  {"tankHiddenIds", Json::array()},
                                                  {"idleMode", false},
                                                  {"recentCatches", Json::array()}}};
  return keys;
}

// Zero, negative, non-finite and non-numeric weights give the fallback, which is returned
// unrounded; an accepted weight is rounded to 3 decimals.
double read_merge_weight(const Json& record, std::string_view key, double fallback) {
  const Json* value = find_member(record, key);
  if (!value || !value->is_number()) return fallback;
  const double d = value->get<double>();
  if (!std::isfinite(d) || d <= 0) return fallback;
  return round_decimals(d, 3);
}

// Used when both sides know the species. The result holds just the fields set here, so a further
// field of either record is dropped.
Json merge_species_record(const std::string& id, const Json& c, const Json& l, bool local_not_older) {
  const double c_max = read_merge_weight(c, "maxWeightKg", kDefaultWeightKg);
  const double l_max = read_merge_weight(l, "maxWeightKg", kDefaultWeightKg);
  const double max_weight = std::max(c_max, l_max);
  // A side without a minimum offers its own maximum. With a cloud maximum of 2.5 and no minimum,
  // and a local 3 and 1.2, the candidates are 2.5, 1.2 and 3, giving 1.2. Including max_weight
  // keeps the minimum from exceeding the maximum.
  const double min_weight =
      std::min({read_merge_weight(c, "minWeightKg", c_max), read_merge_weight(l, "minWeightKg", l_max), max_weight});
  const double last_weight =
      local_not_older ? read_merge_weight(l, "lastWeightKg", l_max) : read_merge_weight(c, "lastWeightKg", c_max);
  const uint64_t c_best = read_counter_field(c, "bestCaughtAt");
  const uint64_t l_best = read_counter_field(l, "bestCaughtAt");
  Json record = Json::object();
  record["speciesId"] = id;
  // The larger count is taken, not the sum, since both copies may hold the same catches: 5 and 7
  // give 7. The 1 makes a recorded species count as caught at least once.
  record["catchCount"] =
      std::max<uint64_t>({read_counter_field(c, "catchCount"), read_counter_field(l, "catchCount"), 1});
  record["maxWeightKg"] = max_weight;
  record["minWeightKg"] = min_weight;
  record["lastWeightKg"] = last_weight;
  record["firstCaughtAt"] =
      earliest_nonzero(read_counter_field(c, "firstCaughtAt"), read_counter_field(l, "firstCaughtAt"));
  // The time belongs to the heavier catch, so it follows the side with the larger maximum; on
  // equal weights the later time is used.
  record["bestCaughtAt"] = c_max > l_max ? c_best : l_max > c_max ? l_best : std::max(c_best, l_best);
  return record;
}

// An unlock may be stored as true, as a time or as an object. A time of 0 still counts; false,
// null, texts and negative numbers do not.
bool counts_as_achievement(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_object() || value.is_number_unsigned()) return true;
  if (value.is_number_integer()) return value.get<int64_t>() >= 0;
  if (value.is_number_float()) {
    const double d = value.get<double>();
    return std::isfinite(d) && d >= 0;
  }
  return false;
}

// A bare true carries no time and gives 0, the value that earliest_nonzero is there to pass over.
uint64_t achievement_time(const Json* value) {
  if (!value) return 0;
  if (value->is_number()) return read_count(*value);
  if (value->is_object()) return read_counter_field(*value, "unlockedAt");
  return 0;
}

// One side's unlock is enough. Whatever form the inputs had, the output form is an object with
// "unlockedAt".
Json merge_achievements(const Json* c, const Json* l) {
  std::set<std::string> ids;
  for (const Json* side : {c, l})
    if (side && side->is_object())
      for (const auto& [key, value] : side->items())
        if (counts_as_achievement(value)) ids.insert(key);
  Json merged = Json::object();
  for (const std::string& id : ids) {
    const Json* cv = c ? find_member(*c, id) : nullptr;
    const Json* lv = l ? find_member(*l, id) : nullptr;
    merged[id] = Json{{"unlockedAt", earliest_nonzero(achievement_time(cv), achievement_time(lv))}};
  }
  return merged;
}

Json merge_milestones(const Json* c, const Json* l) {
  // The set removes duplicates and sorts: [50, 10] and [10, 100] become [10, 50, 100].
  std::set<uint64_t> counts;
  for (const Json* side : {c, l}) {
    if (!side || !side->is_array()) continue;
    for (const Json& item : *side) {
      // Whole numbers only: fractions and texts are skipped.
      if (!item.is_number_integer() || (!item.is_number_unsigned() && item.get<int64_t>() < 1)) continue;
      const uint64_t n = read_count(item);
      if (n >= 1 && n <= kMilestoneMax) counts.insert(n);
    }
  }
  Json merged = Json::array();
  for (const uint64_t n : counts) merged.push_back(n);
  return merged;
}

// Text entries, trimmed and non-empty, with a ":shiny" or ":SHINY" ending written as "#shiny".
std::vector<std::string> normalise_tank_keys(const Json* value) {
  std::vector<std::string> keys;
  for (const std::string& item : text_items(value)) {
    std::string key(trim_space(item));
    if (key.empty()) continue;
    for (const std::string_view suffix : {":shiny", ":SHINY"}) {
      // The size test comes first because the unsigned subtraction would wrap on a shorter key.
      // "koi:shiny" becomes "koi#shiny", while a mixed-case ":Shiny" is left alone.
      if (key.size() >= suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0) {
        key.replace(key.size() - suffix.size(), suffix.size(), "#shiny");
        break;
      }
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

bool is_non_empty_text(const Json* value) {
  return value && value->is_string() && !value->get_ref<const std::string&>().empty();
}

Json merge_rod(const Json& newer, const Json& older, uint64_t newer_version) {
  const Json* n = find_member(newer, "equippedRodId");
  // Up to version 2 the default rod in the newer copy does not count as a choice, so another rod
  // in the older copy wins. From version 3 on, "rod_bamboo" is kept like any other.
  if (is_non_empty_text(n) && !(newer_version <= 2 && n->get_ref<const std::string&>() == kDefaultRod)) return *n;
  const Json* o = find_member(older, "equippedRodId");
  if (is_non_empty_text(o)) return *o;
  return std::string(kDefaultRod);
}

Json merge_title(const Json& newer, const Json& older, uint64_t newer_version) {
  const Json* n = find_member(newer, "equippedTitleId");
  // From version 3 on the newer copy decides alone, and a missing or null title means none. Below
  // that, a missing title falls back to the older copy.
  if (newer_version >= 3) return n ? *n : Json(nullptr);
  if (n && n->is_string()) return *n;
  const Json* o = find_member(older, "equippedTitleId");
  if (o && o->is_string()) return *o;
  return nullptr;
}

bool has_non_empty_workshop(const Json& record) {
  const Json* workshop = find_object(record, "workshop");
  return workshop && !workshop->empty();
}

}  // namespace

// Returns the merged map and the sum of its catch counts. A species known to one side is copied
// whole; an entry that is an object on neither side is skipped.
std::pair<Json, uint64_t> merge_fishing_species_records(const Json* cloud_map, const Json* local_map,
                                                        bool local_not_older) {
  const Json* c_map = cloud_map && cloud_map->is_object() ? cloud_map : nullptr;
  const Json* l_map = local_map && local_map->is_object() ? local_map : nullptr;
  std::set<std::string> ids;
  for (const Json* map : {c_map, l_map})
    if (map)
      for (const auto& [key, value] : map->items()) ids.insert(key);
  Json merged = Json::object();
  uint64_t total = 0;
  for (const std::string& id : ids) {
    const Json* c = c_map ? find_object(*c_map, id) : nullptr;
    const Json* l = l_map ? find_object(*l_map, id) : nullptr;
    if (!c && !l) continue;
    Json record = c && l ? merge_species_record(id, *c, *l, local_not_older) : (c ? *c : *l);
    // Read before the record is moved into the map. A record without a count adds 1, so counts of
    // 7 and none make a total of 8.
    total = saturating_add(total, std::max<uint64_t>(read_counter_field(record, "catchCount"), 1));
    merged[id] = std::move(record);
  }
  return {std::move(merged), total};
}

Json merge_fishing_state_objects(const Json& cloud, const Json& local) {
  const uint64_t c_u = read_counter_field(cloud, "updatedAt");
  const uint64_t l_u = read_counter_field(local, "updatedAt");
  // Equal times favour the local copy, which is why !cloud_newer is passed on as local_not_older.
  const bool cloud_newer = l_u < c_u;
  const Json& newer = cloud_newer ? cloud : local;
  const Json& older = cloud_newer ? local : cloud;
  uint64_t newer_version = read_counter_field(newer, "version");
  // A copy without a version is treated as version 2, so the fallbacks to the older copy apply to
  // it.
  if (newer_version == 0) newer_version = 2;

  // Starts empty, so a field of the inputs that is not written below is lost; a new field needs
  // its own merge rule here.
  Json out = Json::object();
  auto [species, species_total] = merge_fishing_species_records(find_member(cloud, "speciesRecords"),
                                                                find_member(local, "speciesRecords"), !cloud_newer);
  auto [shiny, shiny_total] = merge_fishing_species_records(find_member(cloud, "shinyRecords"),
                                                            find_member(local, "shinyRecords"), !cloud_newer);
  put_daily_counter(out, merge_daily_counter(cloud, local, "dailyStarDate", "dailyStarsEarned", kDailyStarCap),
                    "dailyStarDate", "dailyStarsEarned");
  Json achievements =
      merge_achievements(find_member(cloud, "achievementsUnlocked"), find_member(local, "achievementsUnlocked"));
  Json milestones = merge_milestones(find_member(cloud, "claimedMilestones"), find_member(local, "claimedMilestones"));

  Json stats = Json::object();
  const Json* c_stats = find_member(cloud, "stats");
  const Json* l_stats = find_member(local, "stats");
  put_larger_counts(stats, c_stats ? *c_stats : Json(), l_stats ? *l_stats : Json(), kStatKeys);

  std::vector<std::string> tank = normalise_tank_keys(find_member(newer, "tankSpecimenKeys"));
  // In an old-version copy an empty tank falls back to the older copy; from version 3 on, an empty
  // tank stands.
  if (tank.empty() && newer_version <= 2) tank = normalise_tank_keys(find_member(older, "tankSpecimenKeys"));
  // Keeps the first 30 keys in their order.
  if (tank.size() > kTankCapacity) tank.resize(kTankCapacity);

  Json rod = merge_rod(newer, older, newer_version);
  Json title = merge_title(newer, older, newer_version);

  uint64_t version = std::max(read_counter_field(cloud, "version"), read_counter_field(local, "version"));
  // The version is raised to suit the merged content, never lowered: two version 2 copies with a
  // shiny record give 3, with a workshop 5, and a version 4 with floor 3 stays 4. This has to run
  // before the values it inspects are moved into `out`.
  uint64_t floor = 2;
  if (has_non_empty_workshop(cloud) || has_non_empty_workshop(local))
    floor = 5;
  else if (!achievements.empty() || !shiny.empty() || !milestones.empty() ||
           !(rod.is_string() && rod.get_ref<const std::string&>() == kDefaultRod) || !tank.empty() || title.is_string())
    floor = 3;
  version = std::max(version, floor);

  const Json* c_tank = find_member(cloud, "tankSpecimenKeys");
  const Json* l_tank = find_member(local, "tankSpecimenKeys");
  // A tank with keys is always written, since it has already lifted the version to at least 3. The
  // key is left out just when neither copy has an array and the version is still 2.
  if ((c_tank && c_tank->is_array()) || (l_tank && l_tank->is_array()) || version > 2) out["tankSpecimenKeys"] = tank;

  for (const Preference& pref : preference_keys()) {
    const Json* value = find_member(newer, pref.key);
    // A preference missing from the newer copy takes the fallback, not the older copy's value.
    out[std::string(pref.key)] = value ? *value : pref.fallback;
  }
  if (auto workshop = merge_fishing_workshops(cloud, local, cloud_newer)) out["workshop"] = std::move(*workshop);

  const uint64_t record_total = saturating_add(species_total, shiny_total);
  // The total may not fall below what the records prove: cloud 12, local 10, species 11 and shiny
  // 4 give 15.
  out["totalCatches"] =
      std::max({read_counter_field(cloud, "totalCatches"), read_counter_field(local, "totalCatches"), record_total});
  out["totalEscapes"] = std::max(read_counter_field(cloud, "totalEscapes"), read_counter_field(local, "totalEscapes"));
  out["totalStarsFromFishing"] =
      std::max(read_counter_field(cloud, "totalStarsFromFishing"), read_counter_field(local, "totalStarsFromFishing"));
  out["speciesRecords"] = std::move(species);
  out["shinyRecords"] = std::move(shiny);
  out["achievementsUnlocked"] = std::move(achievements);
  out["claimedMilestones"] = std::move(milestones);
  out["stats"] = std::move(stats);
  out["equippedRodId"] = std::move(rod);
  out["equippedTitleId"] = std::move(title);
  out["version"] = version;
  out["updatedAt"] = std::max(c_u, l_u);
  return out;
}

// An unusable cloud copy leaves the usable local one, or none. With a usable cloud copy and no
// local object to merge, the cloud copy is returned as it is.
std::optional<Json> merge_fishing_state(const std::optional<Json>& local, const Json& cloud) {
  const Json* l = usable_copy(local);
  if (!is_usable_object(cloud)) return l ? std::optional<Json>(*l) : std::nullopt;
  if (l && l->is_object()) return merge_fishing_state_objects(cloud, *l);
  return cloud;
}

// Collects keys from both maps in a set, so a species with a normal and a shiny record counts
// once.
uint64_t count_fishing_discovered(const Json& record) {
  std::set<std::string> keys;
  for (const std::string_view map_key : {"speciesRecords", "shinyRecords"})
    if (const Json* map = find_object(record, map_key))
      for (const auto& [key, value] : map->items()) keys.insert(key);
  return keys.size();
}

// Sums four named upgrades, each capped at 10, so the result is at most 40; without a workshop or
// its upgrades it is 0.
uint64_t count_fishing_workshop_levels(const Json& record) {
  const Json* workshop = find_object(record, "workshop");
  const Json* upgrades = workshop ? find_object(*workshop, "upgrades") : nullptr;
  if (!upgrades) return 0;
  uint64_t sum = 0;
  for (const std::string_view id : {"shiny_charm", "deep_lure", "steady_grip", "giant_hook"})
    sum += std::min<uint64_t>(read_counter_field(*upgrades, id), 10);
  return sum;
}

}  // namespace pawvella::merge
