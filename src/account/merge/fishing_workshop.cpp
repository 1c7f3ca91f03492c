/*
 * Brings a workshop to a fixed, clamped shape and merges two such copies into one. The merge
 * sanitises both sides first, so its later steps can rely on the keys and caps. Progress tests
 * then choose one side as the base, which alone supplies scales, basket, baits and pity. Lifetime
 * totals, upgrade levels and the backfill flag draw on both sides, and the idle basket count
 * follows its own date.
 */
#include "account/merge/fishing_workshop.h"

#include <algorithm>
#include <string>

namespace pawvella::merge {
namespace {

constexpr uint64_t kScalesCap = 100000000;
constexpr uint64_t kBasketCap = 10000000;
constexpr uint64_t kUpgradeLevelCap = 10;
constexpr uint64_t kBaitStockCap = 1000000;
constexpr uint64_t kPityCap = 1000;
constexpr uint64_t kIdleBasketCap = 60;

const std::initializer_list<std::string_view> kBasketKeys = {"common",    "rare",     "epic",
                                                             "legendary", "shinyDup", "giantBonus"};
const std::initializer_list<std::string_view> kUpgradeIds = {"shiny_charm", "deep_lure", "steady_grip", "giant_hook"};
const std::initializer_list<std::string_view> kBaitIds = {"bait_prism", "bait_abyss", "bait_giant"};

const Json kEmptyObject = Json::object();

const Json* non_empty_workshop(const Json& record) {
  const Json* workshop = find_object(record, "workshop");
  return workshop && !workshop->empty() ? workshop : nullptr;
}

}  // namespace

// The result has each listed key even for a null or non-object value. With cap 10, a level of 25
// becomes 10 and -3 becomes 0.
Json read_capped_counter_map(const Json* value, std::initializer_list<std::string_view> keys, uint64_t cap) {
  Json map = Json::object();
  for (const std::string_view key : keys)
    map[std::string(key)] = std::min(value ? read_counter_field(*value, key) : 0, cap);
  return map;
}

Json validate_equipped_bait(const Json* value, const Json& baits) {
  if (!value || !value->is_string()) return nullptr;
  const std::string_view id = trim_space(value->get_ref<const std::string&>());
  if (std::find(kBaitIds.begin(), kBaitIds.end(), id) == kBaitIds.end()) return nullptr;
  if (read_counter_field(baits, id) == 0) return nullptr;
  return std::string(id);
}

Json sanitize_fishing_workshop(const Json& value) {
  Json ws = Json::object();
  const uint64_t scales = std::min(read_counter_field(value, "scales"), kScalesCap);
  ws["scales"] = scales;
  // The earned total can't be below the scales in hand: scales 500 with a stored total of 200
  // gives 500.
  ws["totalScalesEarned"] = std::min(std::max(read_counter_field(value, "totalScalesEarned"), scales), kScalesCap);
  ws["totalFishExchanged"] = std::min(read_counter_field(value, "totalFishExchanged"), kScalesCap);
  ws["backfillDone"] = read_flag(value, "backfillDone");
  ws["fishBasket"] = read_capped_counter_map(find_member(value, "fishBasket"), kBasketKeys, kBasketCap);
  Json upgrades = read_capped_counter_map(find_member(value, "upgrades"), kUpgradeIds, kUpgradeLevelCap);
  Json fails = read_capped_counter_map(find_member(value, "upgradeFails"), kUpgradeIds, kUpgradeLevelCap);
  // At the top level there is no further upgrade to fail, so a leftover fail stack is cleared.
  for (const std::string_view id : kUpgradeIds)
    if (read_counter_field(upgrades, id) == kUpgradeLevelCap) fails[std::string(id)] = 0;
  ws["upgrades"] = std::move(upgrades);
  ws["upgradeFails"] = std::move(fails);
  Json baits = read_capped_counter_map(find_member(value, "baits"), kBaitIds, kBaitStockCap);
  // Has to come before the move below: a moved-from map is null, so each stock would read 0 and no
  // bait would stay equipped.
  ws["equippedBaitId"] = validate_equipped_bait(find_member(value, "equippedBaitId"), baits);
  ws["baits"] = std::move(baits);
  ws["shinyPityCount"] = std::min(read_counter_field(value, "shinyPityCount"), kPityCap);
  const std::string date = read_date_key(value, "dailyIdleBasketDate");
  // A count without a valid date can't be tied to a day, so it is dropped.
  ws["dailyIdleBasketCount"] =
      date.empty() ? 0 : std::min(read_counter_field(value, "dailyIdleBasketCount"), kIdleBasketCap);
  ws["dailyIdleBasketDate"] = date;
  return ws;
}

bool any_listed_counter_positive(const Json& workshop, std::string_view child,
                                 std::initializer_list<std::string_view> keys) {
  const Json* map = find_member(workshop, child);
  if (!map) return false;
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return read_counter_field(*map, key) > 0; });
}

// Basket fish and idle counts are left to the wider test below, which lets the merge rank a copy
// with scales above one that holds only fish.
bool fishing_workshop_has_economy(const Json& workshop) {
  for (const std::string_view key : {"scales", "totalScalesEarned", "totalFishExchanged", "shinyPityCount"})
    if (read_counter_field(workshop, key) > 0) return true;
  const Json* bait = find_member(workshop, "equippedBaitId");
  if (bait && bait->is_string()) return true;
  return any_listed_counter_positive(workshop, "upgrades", kUpgradeIds) ||
         any_listed_counter_positive(workshop, "upgradeFails", kUpgradeIds) ||
         any_listed_counter_positive(workshop, "baits", kBaitIds);
}

bool fishing_workshop_has_play_progress(const Json& workshop) {
  return fishing_workshop_has_economy(workshop) || read_counter_field(workshop, "dailyIdleBasketCount") > 0 ||
         any_listed_counter_positive(workshop, "fishBasket", kBasketKeys);
}

bool fishing_workshop_has_progress(const Json& workshop) {
  return read_flag(workshop, "backfillDone") || fishing_workshop_has_play_progress(workshop);
}

std::optional<Json> merge_fishing_workshops(const Json& cloud, const Json& local, bool cloud_newer) {
  const Json* wc = non_empty_workshop(cloud);
  const Json* wl = non_empty_workshop(local);
  if (!wc && !wl) return std::nullopt;
  // A lone copy is still sanitised, so it gets the same shape and caps as a merged one.
  if (!wc || !wl) return sanitize_fishing_workshop(wc ? *wc : *wl);

  const Json a = sanitize_fishing_workshop(*wc);
  const Json b = sanitize_fishing_workshop(*wl);
  const bool a_progress = fishing_workshop_has_play_progress(a);
  const bool b_progress = fishing_workshop_has_play_progress(b);
  const bool a_economy = fishing_workshop_has_economy(a);
  const bool b_economy = fishing_workshop_has_economy(b);
  const Json* base = nullptr;
  // Recency only breaks ties. A newer cloud copy with just 5 basket fish loses to an older local
  // one with 120 scales: both have play progress, but only the local side has economy.
  if (a_progress != b_progress)
    base = a_progress ? &a : &b;
  else if (a_economy != b_economy)
    base = a_economy ? &a : &b;
  else
    base = cloud_newer ? &a : &b;
  const Json& s = *base;

  Json ws = Json::object();
  // Not the larger of the two: if the base is at 50 after spending 300, a maximum with the other
  // copy's 350 would bring the spent scales back.
  const uint64_t scales = std::min(read_counter_field(s, "scales"), kScalesCap);
  ws["scales"] = scales;
  // Maximum, not sum, because both copies may include the same earnings: 900 and 1000 give 1000.
  ws["totalScalesEarned"] = std::min(kScalesCap, std::max({read_counter_field(a, "totalScalesEarned"),
                                                           read_counter_field(b, "totalScalesEarned"), scales}));
  ws["totalFishExchanged"] = std::min(
      kScalesCap, std::max(read_counter_field(a, "totalFishExchanged"), read_counter_field(b, "totalFishExchanged")));
  ws["backfillDone"] = read_flag(a, "backfillDone") || read_flag(b, "backfillDone");
  // Basket and baits stay with the base's scales; a maximum per key could return fish or bait
  // already used there.
  ws["fishBasket"] = s.value("fishBasket", kEmptyObject);
  ws["baits"] = s.value("baits", kEmptyObject);
  ws["equippedBaitId"] = validate_equipped_bait(find_member(s, "equippedBaitId"), ws["baits"]);
  ws["shinyPityCount"] = std::min(read_counter_field(s, "shinyPityCount"), kPityCap);

  // These lookups depend on sanitising having written the maps: operator[] on a const object must
  // not be given an absent key.
  const Json& a_levels = a["upgrades"];
  const Json& b_levels = b["upgrades"];
  const Json& a_fails = a["upgradeFails"];
  const Json& b_fails = b["upgradeFails"];
  Json upgrades = Json::object();
  Json fails = Json::object();
  for (const std::string_view id : kUpgradeIds) {
    const uint64_t la = read_counter_field(a_levels, id);
    const uint64_t lb = read_counter_field(b_levels, id);
    const uint64_t level = std::min(kUpgradeLevelCap, std::max(la, lb));
    // Fails belong to the level they were collected at. Level 4 with 1 fail against level 3 with 7
    // gives level 4 with 1; at equal levels the larger stack stays, and at level 10 it is 0.
    uint64_t fail = 0;
    if (level < kUpgradeLevelCap) {
      const uint64_t fa = read_counter_field(a_fails, id);
      const uint64_t fb = read_counter_field(b_fails, id);
      fail = la > lb ? fa : lb > la ? fb : std::max(fa, fb);
    }
    upgrades[std::string(id)] = level;
    fails[std::string(id)] = std::min(fail, kUpgradeLevelCap);
  }
  ws["upgrades"] = std::move(upgrades);
  ws["upgradeFails"] = std::move(fails);
  // The idle count ignores the base: the side with the later day supplies it, even when the scales
  // came from the other.
  put_daily_counter(ws, merge_daily_counter(a, b, "dailyIdleBasketDate", "dailyIdleBasketCount", kIdleBasketCap),
                    "dailyIdleBasketDate", "dailyIdleBasketCount");
  return ws;
}

}  // namespace pawvella::merge
