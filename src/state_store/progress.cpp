/*
 * Reads figures out of parsed JSON states and condenses each state into a three-part ProgressKey,
 * or into a yes or no on whether it holds progress or customization. key_kind_of_file picks a
 * KeyKind from a file name, and progress_key uses that kind to choose the key builder. The
 * builders and the tests share the json_* readers, which turn a missing or wrongly typed field
 * into none or 0 rather than an error. Sums go through the saturating helpers, so a huge stored
 * figure cannot wrap round to a small one. The functions keep no state and need no order of calls.
 */
#include "state_store/progress.h"

#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace pawvella {
namespace {

using nlohmann::json;

// Applied to each upgrade on its own, for levels and for failures: a stored level of 999 counts as
// 10, so the four upgrades add at most 40 levels, or 80,000 points in fishing_key.
constexpr uint64_t kWorkshopFigureCap = 10;
constexpr uint64_t kStageStarCap = 3;

// clang-format off
constexpr std::pair<const char*, const char*> kDefaultMice[] = {
  {"cat", "mouse_little_mouse"}, {"frog", "mouse_ladybug"}, {"corgi", "mouse_bone"},
  {"sheep", "mouse_cloud"}, {"spider", "mouse_spider"}, {"hamster", "mouse_seed"},
  {"capybara", "mouse_orange"}, {"chinchilla", "mouse_acorn"},
};
// fishing_workshop_progress lists these entries by index, so a key added here counts only once it
// is added to both of its lists too. The same goes for kBasketKeys.
constexpr const char* kUpgradeKeys[] = {"shiny_charm", "deep_lure", "steady_grip", "giant_hook"};
constexpr const char* kBasketKeys[] = {"common", "rare", "epic", "legendary", "shinyDup", "giantBonus"};
constexpr const char* kEquipmentSlots[] = {"head", "face", "body", "wings", "mouse"};
// clang-format on

const json* member(const json& object, std::string_view key) {
  // The pointer refers into `object` and lives no longer than it. A key holding JSON null yields a
  // pointer, not nullptr, so callers still test the type.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool is_string(const json* value, std::string_view text) {
  // The type test has to come before get_ref, which throws when the value is not a string.
  return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// Σ weight × value, saturating.
uint64_t weighted_sum(std::initializer_list<std::pair<uint64_t, uint64_t>> terms) {
  uint64_t sum = 0;
  for (const auto& [weight, value] : terms) sum = saturating_add(sum, saturating_mul(weight, value));
  return sum;
}

// A cap of 0 means no cap. With a cap of 10, the values 12 and 3 add up to 13. Keys outside the
// list are ignored.
uint64_t capped_sum(const json* map, std::initializer_list<const char*> keys, uint64_t cap) {
  uint64_t sum = 0;
  if (!map || !map->is_object()) return 0;
  for (const char* key : keys) {
    const uint64_t value = json_count_or_zero(*map, key);
    sum = saturating_add(sum, cap ? std::min(value, cap) : value);
  }
  return sum;
}

// An entry comes in two shapes: a plain string, which is custom unless it is "classic", or an
// object with slots. An object with none of the known slots counts as untouched.
bool equipment_entry_customized(const std::string& species, const json& entry) {
  if (entry.is_string()) return entry.get_ref<const std::string&>() != "classic";
  if (!entry.is_object()) return false;
  bool has_slot = false;
  for (const char* slot : kEquipmentSlots) has_slot = has_slot || entry.contains(slot);
  if (!has_slot) return false;
  for (const char* slot : {"face", "body", "wings"}) {
    // These three slots count as soon as they hold a string, whatever it says; null means nothing
    // is worn.
    if (const json* value = member(entry, slot); value && value->is_string()) return true;
  }
  // The head is judged the other way round: when the key is present, everything except "classic"
  // counts, null included.
  if (const json* head = member(entry, "head"); head && !is_string(head, "classic")) return true;
  if (const json* mouse = member(entry, "mouse"); mouse && mouse->is_string()) {
    // The default depends on the species: "mouse_ladybug" is untouched for the frog but custom for
    // the cat.
    return mouse->get_ref<const std::string&>() != default_mouse_of_species(species);
  }
  return false;
}

ProgressKey updated_at_key(const json& state, uint64_t first, uint64_t third, bool fall_back) {
  std::optional<uint64_t> updated = json_count(state, "updatedAt");
  // The second spelling is read only when "updatedAt" is no valid count. An explicit 0 there
  // stands, even if "updated_at" is higher.
  if (!updated && fall_back) updated = json_count(state, "updated_at");
  return {first, updated.value_or(0), third};
}

ProgressKey shop_key(const json& state) {
  std::optional<uint64_t> base = json_count(state, "lifetimeStars");
  // "stars" stands in only when "lifetimeStars" is absent or unusable, not when it is 0. With 12
  // lifetime stars, 30 actionProgress and 2 unlocked ids the score is 1200 + 30 + 1000 = 2230.
  if (!base) base = json_count(state, "stars");
  const uint64_t score = weighted_sum({{100, base.value_or(0)},
                                       {1, json_count_or_zero(state, "actionProgress")},
                                       {500, json_list_size(state, "unlockedIds")}});
  uint64_t custom = 0;
  for (const char* key : {"accessoryColors", "accessoryScales", "accessoryMaterials", "bubbleScales"}) {
    custom = saturating_add(custom, json_map_size(state, key));
  }
  // Equipment and scene outfits add at most 1 each, however many species are customized, while the
  // four maps above add one per entry.
  custom = saturating_add(custom, shop_equipment_is_customized(state) ? 1 : 0);
  custom = saturating_add(custom, shop_scene_outfits_are_customized(state) ? 1 : 0);
  return {score, json_count_or_zero(state, "updatedAt"), custom};
}

ProgressKey fishing_key(const json& state) {
  const FishingWorkshop shop = fishing_workshop_progress(state);
  const uint64_t species = json_map_size(state, "speciesRecords");
  const uint64_t shiny = json_map_size(state, "shinyRecords");
  const uint64_t achievements = json_map_size(state, "achievementsUnlocked");
  // Ten catches of one species score 100 × 10 + 1000 × 1 = 2000, before other terms. The scales in
  // hand and the basket total take no part here, though fishing_state_is_progressed looks at them.
  const uint64_t score = weighted_sum({{100, json_count_or_zero(state, "totalCatches")},
                                       {10, json_count_or_zero(state, "totalStarsFromFishing")},
                                       {1000, species},
                                       {2500, shiny},
                                       {1500, achievements},
                                       {3000, json_list_size(state, "claimedMilestones")},
                                       {1, json_count_or_zero(state, "totalEscapes")},
                                       {2000, shop.upgrade_levels},
                                       {100, shop.upgrade_failures},
                                       {5, shop.scales_earned},
                                       {20, shop.fish_exchanged}});
  return {score, json_count_or_zero(state, "updatedAt"), weighted_sum({{1, species}, {1, shiny}, {1, achievements}})};
}

ProgressKey restaurant_key(const json& state) {
  uint64_t stage_stars = 0;
  uint64_t cleared = 0;
  if (const json* stages = member(state, "stageRecords"); stages && stages->is_object()) {
    for (const auto& [id, entry] : stages->items()) {
      if (!entry.is_object()) continue;
      // Capped per stage, so a stored 9 counts as 3. A stage with three stars and at least one
      // clear adds 3 × 1000 + 2000 = 5000 to the score, however often it was cleared.
      stage_stars = saturating_add(stage_stars, std::min(json_count_or_zero(entry, "bestStars"), kStageStarCap));
      if (json_count_or_zero(entry, "clears") > 0) ++cleared;
    }
  }
  uint64_t perfect = 0;
  const uint64_t dishes = json_map_size(state, "dishRecords");
  if (const json* records = member(state, "dishRecords"); records && records->is_object()) {
    for (const auto& [id, entry] : records->items()) {
      // An entry that is not an object has no grade here, yet it still counts in `dishes`, which
      // is the size of the whole map.
      if (is_string(member(entry, "bestGrade"), "perfect")) ++perfect;
    }
  }
  // An absent or odd "highestUnlockedStage" counts as the first stage; only an explicit 0 gives 0.
  const uint64_t stage_term = saturating_mul(500, json_count(state, "highestUnlockedStage").value_or(1));
  // An empty state scores 500, not 0, because of the stage term. Zero points is therefore no test
  // for a blank state; restaurant_state_is_progressed is.
  const uint64_t score = saturating_add(weighted_sum({{25, json_count_or_zero(state, "totalDishesServed")},
                                                      {10, json_count_or_zero(state, "totalStarsFromRestaurant")},
                                                      {120, json_count_or_zero(state, "endlessBestServed")},
                                                      {1000, stage_stars},
                                                      {2000, cleared},
                                                      {750, dishes},
                                                      {1200, perfect}}),
                                        stage_term);
  const uint64_t records = weighted_sum({{1, stage_stars}, {1, cleared}, {1, dishes}, {1, perfect}});
  return {score, json_count_or_zero(state, "updatedAt"), records};
}

ProgressKey rhythm_key(const json& state) {
  uint64_t cleared = 0, full_combo = 0, all_perfect = 0, s_grade = 0;
  if (const json* charts = member(state, "chartRecords"); charts && charts->is_object()) {
    for (const auto& [id, entry] : charts->items()) {
      if (!entry.is_object()) continue;
      if (json_count_or_zero(entry, "clears") > 0) ++cleared;
      // Only a real JSON true counts; 1 or "true" does not. The type test also keeps get<bool>
      // from throwing.
      if (const json* fc = member(entry, "fc"); fc && fc->is_boolean() && fc->get<bool>()) ++full_combo;
      if (const json* ap = member(entry, "ap"); ap && ap->is_boolean() && ap->get<bool>()) ++all_perfect;
      const json* rank = member(entry, "bestRank");
      // One chart can add to all four tallies: cleared, full combo, all perfect and rank S+ give
      // 2000 + 1800 + 2500 + 1200 = 7500. The rank stays out of `records`, which is 3 for that
      // chart.
      if (is_string(rank, "S") || is_string(rank, "S+")) ++s_grade;
    }
  }
  const uint64_t achievements = json_list_size(state, "unlockedAchievements");
  const uint64_t score = weighted_sum({{25, json_count_or_zero(state, "totalPlays")},
                                       {1, json_count_or_zero(state, "totalNotesHit")},
                                       {15, json_count_or_zero(state, "totalStarsFromRhythm")},
                                       {5, json_count_or_zero(state, "maxComboEver")},
                                       {1500, achievements},
                                       {2000, cleared},
                                       {1800, full_combo},
                                       {2500, all_perfect},
                                       {1200, s_grade}});
  const uint64_t records = weighted_sum({{1, full_combo}, {1, cleared}, {1, all_perfect}, {1, achievements}});
  return {score, json_count_or_zero(state, "updatedAt"), records};
}

}  // namespace

std::optional<uint64_t> json_count(const json& object, std::string_view key) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  // Unsigned values go first because one above the int64 maximum would turn negative in the signed
  // branch below.
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  // Covers values set from signed C++ integers. Negative numbers, fractions, 3.0, strings and
  // booleans all end as none, so callers can tell "no count" from a stored 0.
  if (value->is_number_integer() && value->get<int64_t>() >= 0) return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

uint64_t json_count_or_zero(const json& object, std::string_view key) { return json_count(object, key).value_or(0); }

uint64_t json_list_size(const json& object, std::string_view key) {
  const json* value = member(object, key);
  // The type test is needed because size() is 1 for a string or a number in nlohmann::json. An
  // object gives 0 here, just as an array does in json_map_size.
  return value && value->is_array() ? value->size() : 0;
}

uint64_t json_map_size(const json& object, std::string_view key) {
  const json* value = member(object, key);
  return value && value->is_object() ? value->size() : 0;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
  uint64_t out = 0;
  // The builtin reports overflow instead of wrapping: the maximum minus 5, plus 10, stays at the
  // maximum.
  return __builtin_add_overflow(a, b, &out) ? std::numeric_limits<uint64_t>::max() : out;
}

uint64_t saturating_mul(uint64_t a, uint64_t b) {
  uint64_t out = 0;
  return __builtin_mul_overflow(a, b, &out) ? std::numeric_limits<uint64_t>::max() : out;
}

// The views point at string literals, so they stay valid after the call. An unlisted species gets
// "mouse_classic".
std::string_view default_mouse_of_species(std::string_view species) {
  for (const auto& [id, mouse] : kDefaultMice) {
    if (species == id) return mouse;
  }
  return "mouse_classic";
}

bool shop_state_is_progressed(const json& state) {
  // "lifetimeKeystrokes" counts as progress here but has no weight in shop_key, and "updatedAt"
  // alone proves nothing.
  for (const char* key : {"stars", "lifetimeStars", "actionProgress", "lifetimeKeystrokes"}) {
    if (json_count_or_zero(state, key) > 0) return true;
  }
  return json_list_size(state, "unlockedIds") > 0;
}

bool shop_equipment_is_customized(const json& state) {
  const json* equipped = member(state, "equippedBySpecies");
  if (!equipped || !equipped->is_object()) return false;
  for (const auto& [species, entry] : equipped->items()) {
    if (equipment_entry_customized(species, entry)) return true;
  }
  return false;
}

bool shop_scene_outfits_are_customized(const json& state) {
  const json* outfits = member(state, "sceneOutfitsBySpecies");
  if (!outfits || !outfits->is_object()) return false;
  for (const auto& [species, entry] : outfits->items()) {
    for (const char* scene : {"focus", "music"}) {
      // An object is enough, even an empty one; null or a string under the scene leaves it
      // untouched.
      if (const json* value = member(entry, scene); value && value->is_object()) return true;
    }
  }
  return false;
}

bool shop_state_is_customized(const json& state) {
  // The same four maps feed the third part of shop_key, so a new one belongs in both places.
  for (const char* key : {"accessoryColors", "accessoryScales", "accessoryMaterials", "bubbleScales"}) {
    if (json_map_size(state, key) > 0) return true;
  }
  return shop_equipment_is_customized(state) || shop_scene_outfits_are_customized(state);
}

FishingWorkshop fishing_workshop_progress(const json& state) {
  FishingWorkshop out;
  const json* workshop = member(state, "workshop");
  if (!workshop || !workshop->is_object()) return out;
  out.upgrade_levels =
      capped_sum(member(*workshop, "upgrades"), {kUpgradeKeys[0], kUpgradeKeys[1], kUpgradeKeys[2], kUpgradeKeys[3]},
                 kWorkshopFigureCap);
  out.upgrade_failures =
      capped_sum(member(*workshop, "upgradeFails"),
                 {kUpgradeKeys[0], kUpgradeKeys[1], kUpgradeKeys[2], kUpgradeKeys[3]}, kWorkshopFigureCap);
  out.scales = json_count_or_zero(*workshop, "scales");
  out.scales_earned = json_count_or_zero(*workshop, "totalScalesEarned");
  out.fish_exchanged = json_count_or_zero(*workshop, "totalFishExchanged");
  // The trailing 0 lifts the cap: basket amounts are summed in full, unlike upgrade levels and
  // failures.
  out.basket_total =
      capped_sum(member(*workshop, "fishBasket"),
                 {kBasketKeys[0], kBasketKeys[1], kBasketKeys[2], kBasketKeys[3], kBasketKeys[4], kBasketKeys[5]}, 0);
  return out;
}

bool fishing_state_is_progressed(const json& state) {
  for (const char* key : {"totalCatches", "totalEscapes", "totalStarsFromFishing"}) {
    if (json_count_or_zero(state, key) > 0) return true;
  }
  for (const char* key : {"speciesRecords", "shinyRecords", "achievementsUnlocked"}) {
    // One entry is enough, whatever it contains. This also holds for the map tests of the
    // restaurant and rhythm checks below.
    if (json_map_size(state, key) > 0) return true;
  }
  const FishingWorkshop shop = fishing_workshop_progress(state);
  return shop.upgrade_levels > 0 || shop.upgrade_failures > 0 || shop.scales > 0 || shop.scales_earned > 0 ||
         shop.fish_exchanged > 0 || shop.basket_total > 0;
}

bool restaurant_state_is_progressed(const json& state) {
  for (const char* key : {"totalDishesServed", "totalStarsFromRestaurant", "endlessBestServed"}) {
    if (json_count_or_zero(state, key) > 0) return true;
  }
  // "highestUnlockedStage" is not consulted, although it adds to the score in restaurant_key.
  return json_map_size(state, "stageRecords") > 0 || json_map_size(state, "dishRecords") > 0;
}

bool rhythm_state_is_progressed(const json& state) {
  for (const char* key : {"totalPlays", "totalStarsFromRhythm", "maxComboEver"}) {
    if (json_count_or_zero(state, key) > 0) return true;
  }
  return json_map_size(state, "chartRecords") > 0 || json_list_size(state, "unlockedAchievements") > 0;
}

// The parts mean different things per kind: the first is a score for the four games and shop, a
// revision for notes, activity and shelf, and 0 for kUpdatedAt. Compare keys of one kind only.
ProgressKey progress_key(KeyKind kind, const json& state) {
  switch (kind) {
    case KeyKind::kUpdatedAt:
      return updated_at_key(state, 0, 0, true);
    case KeyKind::kNotes: {
      const ProgressKey key = updated_at_key(state, 0, json_list_size(state, "notes"), true);
      // A state with revision 7, updatedAt 50 and three notes gives {7, 50, 3}.
      return {json_count_or_zero(state, "revision"), key[1], key[2]};
    }
    case KeyKind::kActivity: {
      const ProgressKey key = updated_at_key(state, 0, json_list_size(state, "days"), true);
      return {json_count_or_zero(state, "revision"), key[1], key[2]};
    }
    case KeyKind::kShelf:
      // The false switches off the "updated_at" spelling, so a shelf state carrying only that one
      // gets time 0.
      return updated_at_key(state, json_count_or_zero(state, "revision"), json_list_size(state, "items"), false);
    case KeyKind::kShop:
      return shop_key(state);
    case KeyKind::kFishing:
      return fishing_key(state);
    case KeyKind::kRestaurant:
      return restaurant_key(state);
    case KeyKind::kRhythm:
      return rhythm_key(state);
  }
  return {};
}

// Expects the bare file name in this exact spelling. One with a folder in front matches no row and
// falls through to kUpdatedAt, which ranks by time alone.
KeyKind key_kind_of_file(std::string_view file_name) {
  // clang-format off
  static constexpr std::pair<const char*, KeyKind> kKinds[] = {
    {"notes_state.json", KeyKind::kNotes}, {"activity_state.json", KeyKind::kActivity},
    {"shelf_state.json", KeyKind::kShelf}, {"shop_state.json", KeyKind::kShop},
    {"fishing_state.json", KeyKind::kFishing}, {"restaurant_state.json", KeyKind::kRestaurant},
    {"rhythm_state.json", KeyKind::kRhythm},
  };
  // clang-format on
  for (const auto& [name, kind] : kKinds) {
    if (file_name == name) return kind;
  }
  return KeyKind::kUpdatedAt;
}

}  // namespace pawvella
