/*
 * Merges two copies of a restaurant record into one: progress takes the larger figure or the union
 * of both sides, while the player's choices come from the copy with the later updatedAt.
 * merge_restaurant_state settles which copies can be used and passes two objects to
 * merge_restaurant_state_objects. Stages are merged there first, because StageFigures gathers
 * totals from them that decide the highest stage, endless mode and themes. The dish count feeds
 * the themes too, and the theme set must be complete before a selected theme is checked against
 * it. The cleared-stage count reads its stages through the same stage_records as the merge.
 */
#include "account/merge/restaurant_merge.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "account/merge/progress_json.h"

namespace pawvella::merge {
namespace {

constexpr uint64_t kStageCount = 20;
constexpr uint64_t kChapterOneStages = 12;
constexpr uint64_t kMaxStars = 3;
constexpr double kMaxRemainingSec = 600;
constexpr size_t kMaxDishes = 64;
constexpr size_t kDishIdMaxBytes = 40;
constexpr size_t kMaxAchievements = 64;
constexpr size_t kShapedIdMaxBytes = 48;
constexpr uint64_t kDailyStarCap = 60;
constexpr uint64_t kMinVersion = 3;
constexpr uint64_t kMaxVersion = 100;
constexpr size_t kTeahouseDishes = 18;
// Compared with the merged star total, which is at most 20 stages times 3 stars, or 60.
constexpr uint64_t kPalaceStars = 45;
constexpr std::string_view kDefaultTheme = "izakaya";

constexpr std::array<std::string_view, 3> kThemes = {"izakaya", "sakura_teahouse", "imperial_palace"};
// Ordered from best to worst; merge_dish relies on this to find the best grade that has a count.
constexpr std::array<std::string_view, 4> kGradeKeys = {"perfect", "tasty", "pass", "burnt"};
constexpr std::array<std::string_view, 9> kCounters = {
    "endlessBestServed", "endlessBestCombo",  "endlessRuns",       "bestStageCombo",          "zeroMistakeClears",
    "totalVipCleared",   "totalDishesServed", "totalPerfectFires", "totalStarsFromRestaurant"};

// Stands in for the side that has no record of a stage or dish. Merge functions hold references to
// it, so it lives at namespace scope.
const Json kEmpty = Json::object();

// Unknown or empty text ranks 0, below every real grade, which lets merge_dish notice that no
// valid grade was found.
int grade_rank(std::string_view grade) {
  if (grade == "perfect") return 4;
  if (grade == "tasty") return 3;
  if (grade == "pass") return 2;
  if (grade == "burnt") return 1;
  return 0;
}

// A stage key: an optional "+", then decimal digits only, with a value of 1..20.
std::optional<uint64_t> parse_stage_id(std::string_view key) {
  // Only one sign is dropped: "+7" gives 7, while "+" alone and "++7" are rejected.
  if (!key.empty() && key.front() == '+') key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // A capped value stays out of range whatever digits follow, since 200 times 10 is capped to
    // 200 again. Leading zeros do no harm, so "0007" is still 7.
    if (value > kStageCount * 10) value = kStageCount * 10;  // far past the range; no overflow
  }
  if (value < 1 || value > kStageCount) return std::nullopt;
  return value;
}

// The stage records of one side by id: the record under the plain decimal key, else the first other
// spelling of the same id (in key order), so that "01" alone does not lose its record.
std::map<uint64_t, const Json*> stage_records(const Json& record) {
  // The pointers refer into the given record, so the map may be used only while that record is
  // alive and unchanged.
  std::map<uint64_t, const Json*> stages;
  const Json* map = find_object(record, "stageRecords");
  if (!map) return stages;
  for (const auto& [key, value] : map->items()) {
    // A value that is not an object is skipped before its key counts, so a broken "5" does not
    // displace a good "05".
    if (!value.is_object()) continue;
    const auto id = parse_stage_id(key);
    if (!id) continue;
    const bool canonical = key == std::to_string(*id);
    // emplace keeps the first spelling met and only the plain key replaces it: with "+5", "05" and
    // "5", the record of "+5" goes in, "05" is ignored and "5" takes over.
    auto [it, inserted] = stages.emplace(*id, &value);
    if (!inserted && canonical) it->second = &value;
  }
  return stages;
}

// Stars alone are enough, in line with merge_stage, which raises clears to 1 when there are stars.
bool stage_cleared(const Json& stage) {
  return read_counter_field(stage, "clears") > 0 || read_counter_field(stage, "bestStars") > 0;
}

// Running totals over the merged stages, not over either side alone. merge_stage must be called
// once per stage id, in ascending order.
struct StageFigures {
  uint64_t total_stars = 0;
  uint64_t highest_cleared = 0;
  uint64_t chapter_one_clears = 0;
  bool last_stage_cleared = false;
};

// Each field is merged on its own, so the result may join the score of one side with the remaining
// time of the other. Either side may be kEmpty.
Json merge_stage(uint64_t id, const Json& l, const Json& c, StageFigures& figures) {
  const uint64_t top_stars = std::max(read_counter_field(l, "bestStars"), read_counter_field(c, "bestStars"));
  const uint64_t stars = std::min(kMaxStars, top_stars);
  uint64_t clears = std::max(read_counter_field(l, "clears"), read_counter_field(c, "clears"));
  // Stars prove a clear: bestStars 2 with clears 0 becomes clears 1, and the stage then counts in
  // the figures below.
  if (top_stars > 0) clears = std::max<uint64_t>(clears, 1);
  const double remaining = std::max(read_non_negative_number(find_member(l, "bestRemainingSec")),
                                    read_non_negative_number(find_member(c, "bestRemainingSec")));
  Json stage = Json::object();
  stage["stageId"] = id;
  stage["bestStars"] = stars;
  stage["clears"] = clears;
  stage["bestRemainingSec"] = round_decimals(std::min(remaining, kMaxRemainingSec), 1);
  stage["bestScore"] = std::max(read_counter_field(l, "bestScore"), read_counter_field(c, "bestScore"));
  stage["bestAt"] = std::max(read_counter_field(l, "bestAt"), read_counter_field(c, "bestAt"));
  // Zero means that no time is known, so a plain minimum would let it beat a real time.
  stage["firstClearedAt"] =
      earliest_nonzero(read_counter_field(l, "firstClearedAt"), read_counter_field(c, "firstClearedAt"));
  // A merged clear marks the reward as claimed even if neither side set the flag; the three-star
  // flag below follows the same rule.
  stage["firstClearClaimed"] = read_flag(l, "firstClearClaimed") || read_flag(c, "firstClearClaimed") || clears > 0;
  stage["threeStarClaimed"] =
      read_flag(l, "threeStarClaimed") || read_flag(c, "threeStarClaimed") || top_stars >= kMaxStars;
  figures.total_stars += stars;
  if (clears > 0) {
    // Plain assignment gives the maximum only because the caller goes through the ids in ascending
    // order.
    figures.highest_cleared = id;
    if (id <= kChapterOneStages) ++figures.chapter_one_clears;
    if (id == kStageCount) figures.last_stage_cleared = true;
  }
  return stage;
}

std::string text_or_empty(const Json& record, std::string_view key) {
  const Json* value = find_member(record, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

// Grade counts take the larger side per grade rather than the sum, since both copies may hold the
// same servings. Local perfect 3 and tasty 5 with cloud perfect 4 and tasty 2 give 4 and 5, so
// totalServed is at least 9.
Json merge_dish(const std::string& id, const Json& l, const Json& c) {
  const Json& lg = find_object(l, "gradeCounts") ? *find_object(l, "gradeCounts") : kEmpty;
  const Json& cg = find_object(c, "gradeCounts") ? *find_object(c, "gradeCounts") : kEmpty;
  Json counts = Json::object();
  uint64_t served = 0;
  std::string implied;
  for (const std::string_view grade : kGradeKeys) {
    const uint64_t n = std::max(read_counter_field(lg, grade), read_counter_field(cg, grade));
    counts[std::string(grade)] = n;
    served = saturating_add(served, n);
    // The first grade with a count is the best one served, which corrects a stored bestGrade that
    // lags behind: "tasty" on both sides with one perfect serving ends as "perfect".
    if (n > 0 && implied.empty()) implied = grade;
  }
  std::string best = best_dish_grade({text_or_empty(l, "bestGrade"), text_or_empty(c, "bestGrade"), implied});
  // Neither side named a known grade and no count implied one.
  if (grade_rank(best) == 0) best = "pass";
  Json dish = Json::object();
  dish["dishId"] = id;
  dish["gradeCounts"] = std::move(counts);
  dish["totalServed"] =
      std::max<uint64_t>({served, read_counter_field(l, "totalServed"), read_counter_field(c, "totalServed"), 1});
  dish["firstUnlockedAt"] =
      earliest_nonzero(read_counter_field(l, "firstUnlockedAt"), read_counter_field(c, "firstUnlockedAt"));
  dish["firstPerfectAt"] =
      earliest_nonzero(read_counter_field(l, "firstPerfectAt"), read_counter_field(c, "firstPerfectAt"));
  // Having a record at all means the dish is unlocked, so its reward counts as claimed.
  dish["unlockRewardClaimed"] = true;
  dish["perfectRewardClaimed"] =
      read_flag(l, "perfectRewardClaimed") || read_flag(c, "perfectRewardClaimed") || best == "perfect";
  // Moved from last, because perfectRewardClaimed above still reads it.
  dish["bestGrade"] = std::move(best);
  return dish;
}

Json merge_dishes(const Json& local, const Json& cloud) {
  // The sorted set makes the limit independent of the side an id came from: the first 64 ids in
  // byte order are kept.
  std::set<std::string> ids;
  for (const Json* side : {&local, &cloud})
    if (const Json* map = find_object(*side, "dishRecords"))
      for (const auto& [key, value] : map->items())
        if (value.is_object() && is_shaped_id(key, kDishIdMaxBytes)) ids.insert(key);
  Json dishes = Json::object();
  size_t taken = 0;
  for (const std::string& id : ids) {
    // The old value is compared, so 64 dishes pass and the 65th ends the loop.
    if (taken++ == kMaxDishes) break;
    const Json* lm = find_object(local, "dishRecords");
    const Json* cm = find_object(cloud, "dishRecords");
    const Json* l = lm ? find_object(*lm, id) : nullptr;
    const Json* c = cm ? find_object(*cm, id) : nullptr;
    dishes[id] = merge_dish(id, l ? *l : kEmpty, c ? *c : kEmpty);
  }
  return dishes;
}

// Joins both lists without duplicates, in sorted order; when there are more than 64 ids, the last
// in that order are dropped.
Json merge_achievements(const Json& local, const Json& cloud) {
  std::set<std::string> ids;
  for (const Json* side : {&local, &cloud}) {
    const Json* list = find_member(*side, "unlockedAchievements");
    if (!list || !list->is_array()) continue;
    for (const Json& item : *list)
      if (auto id = read_shaped_id(&item, kShapedIdMaxBytes)) ids.insert(std::move(*id));
  }
  Json merged = Json::array();
  for (const std::string& id : ids) {
    if (merged.size() == kMaxAchievements) break;
    merged.push_back(id);
  }
  return merged;
}

}  // namespace

std::string best_dish_grade(const std::vector<std::string>& grades) {
  std::string best;
  // Starting below rank 0 lets even an unknown grade be taken, so only an empty list is certain to
  // give empty text.
  int best_rank = -1;
  for (const std::string& grade : grades) {
    const int rank = grade_rank(grade);
    if (rank >= best_rank) {
      best = grade;
      best_rank = rank;
    }
  }
  return best;
}

Json merge_restaurant_state_objects(const Json& local, const Json& cloud) {
  const uint64_t l_u = read_counter_field(local, "updatedAt");
  const uint64_t c_u = read_counter_field(cloud, "updatedAt");
  // Two equal times, including two that read as 0, favour neither copy; each choice below then has
  // its own tie rule.
  const bool tied = l_u == c_u;
  const bool local_newer = l_u > c_u;

  Json out = Json::object();
  StageFigures figures;
  const auto l_stages = stage_records(local);
  const auto c_stages = stage_records(cloud);
  // Joins the ids of both sides in the ascending order that merge_stage needs for highest_cleared.
  std::set<uint64_t> stage_ids;
  for (const auto* stages : {&l_stages, &c_stages})
    for (const auto& [id, record] : *stages) stage_ids.insert(id);
  Json stages = Json::object();
  for (const uint64_t id : stage_ids) {
    const auto l = l_stages.find(id);
    const auto c = c_stages.find(id);
    stages[std::to_string(id)] =
        merge_stage(id, l == l_stages.end() ? kEmpty : *l->second, c == c_stages.end() ? kEmpty : *c->second, figures);
  }
  out["stageRecords"] = std::move(stages);
  Json dishes = merge_dishes(local, cloud);
  // Taken before the move below empties the dishes.
  const size_t dish_count = dishes.size();
  out["dishRecords"] = std::move(dishes);

  // Clearing a stage opens the next: highest cleared 12 gives 13, 20 stays 20, and no clear gives
  // 1. A stored figure above 20 is cut to 20.
  const uint64_t highest = std::min(kStageCount, std::max({read_counter_field(local, "highestUnlockedStage"),
                                                           read_counter_field(cloud, "highestUnlockedStage"),
                                                           std::min(kStageCount, figures.highest_cleared + 1)}));
  out["highestUnlockedStage"] = highest;
  out["endlessUnlocked"] = read_flag(local, "endlessUnlocked") || read_flag(cloud, "endlessUnlocked") ||
                           figures.highest_cleared >= kChapterOneStages;

  std::set<std::string> themes{std::string(kDefaultTheme)};
  for (const Json* side : {&local, &cloud})
    for (const std::string& item : text_items(find_member(*side, "unlockedKitchenThemes")))
      if (std::find(kThemes.begin(), kThemes.end(), item) != kThemes.end()) themes.insert(item);
  // Themes earned by the merged figures are added even if neither copy lists them, as when each
  // side cleared a different half of chapter one.
  if (dish_count >= kTeahouseDishes || figures.chapter_one_clears == kChapterOneStages)
    themes.insert("sakura_teahouse");
  if (figures.total_stars >= kPalaceStars || figures.last_stage_cleared) themes.insert("imperial_palace");
  out["unlockedKitchenThemes"] = themes;
  out["unlockedAchievements"] = merge_achievements(local, cloud);

  // Limits the choice to stages that are open after the merge; 0 becomes stage 1.
  const auto stage_choice = [&](const Json& side) {
    const uint64_t stage = read_counter_field(side, "lastSelectedStage");
    return stage == 0 ? uint64_t{1} : std::min(stage, highest);
  };
  const uint64_t l_stage = stage_choice(local);
  const uint64_t c_stage = stage_choice(cloud);
  out["lastSelectedStage"] = tied ? std::max(l_stage, c_stage) : (local_newer ? l_stage : c_stage);

  // Checks against the merged themes, so a theme selected on one side holds even when only the
  // other side had unlocked it.
  const auto theme_choice = [&](const Json& side) {
    const Json* value = find_member(side, "selectedKitchenTheme");
    if (value && value->is_string() && themes.count(value->get<std::string>())) return value->get<std::string>();
    return std::string(kDefaultTheme);
  };
  const std::string l_theme = theme_choice(local);
  const std::string c_theme = theme_choice(cloud);
  out["selectedKitchenTheme"] =
      tied ? pick_tied_preference(l_theme, c_theme, kDefaultTheme) : (local_newer ? l_theme : c_theme);
  out["equippedTitleId"] = merge_equipped_title(local, cloud, tied, !local_newer);

  put_larger_counts(out, local, cloud, kCounters);
  put_daily_counter(out, merge_daily_counter(local, cloud, "dailyStarDate", "dailyStarsEarned", kDailyStarCap),
                    "dailyStarDate", "dailyStarsEarned");
  out["version"] = std::min(
      kMaxVersion, std::max({kMinVersion, read_counter_field(local, "version"), read_counter_field(cloud, "version")}));
  out["updatedAt"] = std::max(l_u, c_u);
  return out;
}

std::optional<Json> merge_restaurant_state(const std::optional<Json>& local, const Json& cloud) {
  // With no usable cloud copy the local one is returned as it stands, without normalising; with
  // neither there is no result.
  const Json* l = usable_copy(local);
  if (!is_usable_object(cloud)) return l ? std::optional<Json>(*l) : std::nullopt;
  if (l && l->is_object()) return merge_restaurant_state_objects(*l, cloud);
  // Merging a copy with itself does not inflate its figures, because they are combined by maximum
  // and not by sum.
  return merge_restaurant_state_objects(cloud, cloud);
}

uint64_t count_restaurant_cleared_stages(const Json& record) {
  uint64_t cleared = 0;
  // Different spellings of one stage, such as "05" and "5", have already been reduced to one
  // record here.
  for (const auto& [id, stage] : stage_records(record))
    if (stage_cleared(*stage)) ++cleared;
  return std::min(cleared, kStageCount);
}

}  // namespace pawvella::merge
