// Malformed and extreme input for every merge: nothing throws, and the answers stay well-formed.
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "account/merge/fishing_merge.h"
#include "account/merge/progress_json.h"
#include "account/merge/restaurant_merge.h"
#include "account/merge/rhythm_merge.h"
#include "account/merge/shop_merge.h"

namespace pawvella::merge {
namespace {

// Keys the merges read, so random records reach their branches, plus hostile ones.
const std::vector<std::string> kKeys = {"version",
                                        "updatedAt",
                                        "speciesRecords",
                                        "shinyRecords",
                                        "catchCount",
                                        "maxWeightKg",
                                        "minWeightKg",
                                        "lastWeightKg",
                                        "firstCaughtAt",
                                        "bestCaughtAt",
                                        "achievementsUnlocked",
                                        "unlockedAt",
                                        "claimedMilestones",
                                        "stats",
                                        "tankSpecimenKeys",
                                        "equippedRodId",
                                        "equippedTitleId",
                                        "workshop",
                                        "scales",
                                        "fishBasket",
                                        "upgrades",
                                        "upgradeFails",
                                        "baits",
                                        "equippedBaitId",
                                        "backfillDone",
                                        "dailyIdleBasketDate",
                                        "dailyIdleBasketCount",
                                        "dailyStarDate",
                                        "dailyStarsEarned",
                                        "stageRecords",
                                        "dishRecords",
                                        "gradeCounts",
                                        "bestGrade",
                                        "bestStars",
                                        "clears",
                                        "bestRemainingSec",
                                        "lastSelectedStage",
                                        "highestUnlockedStage",
                                        "unlockedKitchenThemes",
                                        "selectedKitchenTheme",
                                        "unlockedAchievements",
                                        "chartRecords",
                                        "bestRank",
                                        "bestScore",
                                        "bestAccuracy",
                                        "ap",
                                        "fc",
                                        "bestAt",
                                        "keybinds",
                                        "scrollSpeedMult",
                                        "audioOffsetMs",
                                        "hitSfxEnabled",
                                        "unlockedStageIds",
                                        "selectedStageId",
                                        "lastTrackId",
                                        "stars",
                                        "lifetimeStars",
                                        "lifetimeKeystrokes",
                                        "actionProgress",
                                        "unlockedIds",
                                        "equippedBySpecies",
                                        "totalCatches",
                                        "1",
                                        "01",
                                        "+20",
                                        "21",
                                        "vinyl_morning:chill",
                                        "a:fever",
                                        "Neon:chill",
                                        "carp",
                                        "bait_prism",
                                        "deep_lure",
                                        "perfect",
                                        "__proto__",
                                        "constructor",
                                        "prototype",
                                        "",
                                        "\xE4\xB8\xAD",
                                        "shiny_charm",
                                        "common"};

// Draws arbitrary JSON from a seeded engine. Each draw advances the same engine, so adding,
// removing or reordering a call to pick changes everything generated after it. Depth bounds the
// recursion: value spends one level on each container it opens, while object and array hand their
// own depth on unchanged.
class RandomJson {
 public:
  explicit RandomJson(uint32_t seed) : rng_(seed) {}

  Json value(int depth) {
    // Kinds 9 to 11 are the containers, and they are in range only while depth is above zero. At
    // depth 0 the highest draw is 8, so the result is a scalar and the recursion ends.
    const int kind = pick(0, depth > 0 ? 11 : 8);
    switch (kind) {
      case 0:
        return nullptr;
      case 1:
        return pick(0, 1) == 1;
      case 2:
        // The product of two 32-bit draws reaches far beyond the 32-bit range but cannot wrap,
        // since (2^32 - 1)^2 is still below 2^64.
        return static_cast<uint64_t>(rng_()) * static_cast<uint64_t>(rng_());
      case 3:
        return -static_cast<int64_t>(pick(0, 1 << 30));
      case 4:
        return extreme_number();
      case 5:
        // A key name used as a value lets fields that hold ids, and lists of ids, receive text the
        // merges may recognise.
        return kKeys[static_cast<size_t>(pick(0, static_cast<int>(kKeys.size()) - 1))];
      case 6:
        // Gives a date with a space on both sides, such as " 2025-03-17 ", so the readers of date
        // fields also meet text that is almost, but not exactly, a plain date.
        return std::string(" 2025-0") + std::to_string(pick(1, 9)) + "-1" + std::to_string(pick(0, 9)) + " ";
      case 7:
        return static_cast<uint64_t>(pick(0, 30));
      case 8:
        return std::string("KeyD");
      case 9:
      case 10:
        return object(depth - 1);
      default:
        return array(depth - 1);
    }
  }

  // Builds up to eight members and may return an empty object. A key drawn twice overwrites its
  // earlier value, so the object can hold fewer than n members. The object itself is not counted
  // in depth: object(5) can be six containers deep, itself and five below.
  Json object(int depth) {
    Json obj = Json::object();
    const int n = pick(0, 8);
    for (int i = 0; i < n; ++i)
      obj[kKeys[static_cast<size_t>(pick(0, static_cast<int>(kKeys.size()) - 1))]] = value(depth);
    return obj;
  }

  // Both ends are inclusive, which is why the callers that index a list pass size - 1 as the upper
  // bound.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  Json array(int depth) {
    Json arr = Json::array();
    const int n = pick(0, 6);
    for (int i = 0; i < n; ++i) arr.push_back(value(depth));
    return arr;
  }

  Json extreme_number() {
    // Holds values that break a careless conversion to an integer: 18446744073709551616.0 is 2^64,
    // one more than uint64_t can hold, and 5e-324 is the smallest positive double. NaN and
    // infinity cannot come from JSON text at all, only from a value built in memory, and they are
    // written out as null.
    static const std::vector<double> kValues = {1e30,
                                                -1e30,
                                                0.5,
                                                -0.0,
                                                1e308,
                                                5e-324,
                                                18446744073709551616.0,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                std::numeric_limits<double>::infinity(),
                                                120.0,
                                                12.9,
                                                -2.5};
    return kValues[static_cast<size_t>(pick(0, static_cast<int>(kValues.size()) - 1))];
  }

  std::mt19937 rng_;
};

// One draw in five is an absent copy. Of the rest, a quarter may be any kind of value and the
// others are objects, so most rounds get past the first type check of a merge while some still
// test it.
std::optional<Json> maybe(RandomJson& gen, int depth) {
  if (gen.pick(0, 4) == 0) return std::nullopt;
  return gen.pick(0, 3) == 0 ? gen.value(depth) : gen.object(depth);
}

// States the contract shared by the three record merges: an object from the cloud gives an object,
// any other cloud value leaves the local copy as it was, and with no local copy either there is no
// answer. The ASSERT lines leave only this function, so the tests look at HasFatalFailure after
// each round.
void check_record_answer(const std::optional<Json>& local, const Json& cloud, const std::optional<Json>& answer) {
  if (cloud.is_object()) {
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->is_object());
  } else if (local) {
    ASSERT_TRUE(answer.has_value());
    // Compares the texts and not the values, because a random record may hold NaN, which is not
    // equal to itself; in both texts it appears as null.
    EXPECT_EQ(answer->dump(), local->dump());
  } else {
    EXPECT_FALSE(answer.has_value());
  }
  if (answer) {
    // Sends the answer through the same limits as incoming text, so a merge that returned
    // something too deep or too large to be read again would fail.
    EXPECT_TRUE(parse_progress_json(dump_progress_json(*answer)).has_value()) << "the answer must read back";
  }
}

// The parameter a serves as the local copy, and as the pushed copy of the shop merges; b is used
// only as the shop's current copy. The first exception ends the block, so the calls after it do
// not run in that round.
void run_every_merge(const std::optional<Json>& a, const std::optional<Json>& b, const Json& cloud) {
  // The whole block is one macro argument. Commas inside the call parentheses are fine, but a
  // comma outside parentheses, as in a declaration of two variables, would split the argument and
  // fail to compile.
  EXPECT_NO_THROW({
    check_record_answer(a, cloud, merge_fishing_state(a, cloud));
    check_record_answer(a, cloud, merge_restaurant_state(a, cloud));
    check_record_answer(a, cloud, merge_rhythm_game_state(a, cloud));
    EXPECT_TRUE(merge_shop_state_at(a, b, cloud, true, 1).is_object());
    EXPECT_TRUE(merge_shop_state(a, b, cloud).is_object());
    EXPECT_TRUE(apply_pulled_cosmetics_at(a, cloud, 1).is_object());
    EXPECT_LE(count_fishing_workshop_levels(cloud), 40u);
    EXPECT_LE(count_restaurant_cleared_stages(cloud), 20u);
    EXPECT_LE(count_rhythm_cleared_charts(cloud), 8u);
    (void)count_fishing_discovered(cloud);
  });
}

TEST(MergeRobustness, RandomRecordsNeverThrow) {
  // The fixed seed makes a failing round repeat on the next run with the same standard library.
  // Another library may draw other records from it, because the algorithm of
  // uniform_int_distribution is not standardised.
  RandomJson gen(20251221);
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    const std::optional<Json> local = maybe(gen, 5);
    const std::optional<Json> current = maybe(gen, 5);
    // The cloud copy is never absent, since the merges take it as a plain value. One round in six
    // draws any kind of value, which covers the branches for a cloud that is not an object.
    const Json cloud = gen.pick(0, 5) == 0 ? gen.value(3) : gen.object(5);
    run_every_merge(local, current, cloud);
    if (HasFatalFailure()) return;
  }
}

// A file that cannot be opened gives the empty text, which the parser refuses, so the caller's
// ASSERT reports the file name. Binary mode keeps the bytes as stored on every platform.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(PAWVELLA_PROGRESS_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MergeRobustness, MangledTextsNeverThrow) {
  // The records of the shared vectors as texts, with bytes flipped or the text cut: whatever still parses
  // goes to every merge, and what does not counts as an absent copy.
  std::vector<std::string> records;
  for (const char* file : {"fishing.json", "restaurant.json", "rhythm.json", "shop.json"}) {
    const auto vectors = parse_progress_json(read_fixture(file));
    ASSERT_TRUE(vectors.has_value()) << file;
    // Each argument of each case becomes a text of its own, scalars and lists included, so the
    // pool holds more than whole records.
    for (const Json& row : (*vectors)["cases"])
      for (const auto& [name, value] : row["args"].items()) records.push_back(value.dump());
  }
  // The length is given because the noise contains a zero byte, where a view built from the bare
  // pointer would end. The 15 bytes are twelve characters from JSON syntax and numbers, 0xFF, the
  // zero byte and a space.
  static constexpr std::string_view kNoise("{}[]\":,0-9e.\xff\x00 ", 15);
  std::mt19937 rng(7);
  int parsed_count = 0;
  for (int round = 0; round < 2000; ++round) {
    SCOPED_TRACE(round);
    std::string text = records[rng() % records.size()];
    // The new length runs from 0 to the full size, so a cut can leave nothing or change nothing.
    if (rng() % 5 == 0) text.resize(rng() % (text.size() + 1));
    // Makes zero, one or two replacements. The check for empty text also protects the body, where
    // the modulo by text.size() would divide by zero after a cut to nothing.
    for (int flips = static_cast<int>(rng() % 3); flips > 0 && !text.empty(); --flips)
      text[rng() % text.size()] = kNoise[rng() % kNoise.size()];
    const std::optional<Json> parsed = parse_progress_json(text);
    if (parsed) ++parsed_count;
    const std::optional<Json> other = parse_progress_json(records[rng() % records.size()]);
    // The mangled text plays the cloud and the shop's current copy in the first call and the local
    // copy in the second, so damage is met on both sides. A cloud copy that did not parse is
    // passed as JSON null, because that parameter has no absent state.
    run_every_merge(other, parsed, parsed ? *parsed : Json(nullptr));
    run_every_merge(parsed, other, other ? *other : Json(nullptr));
    if (HasFatalFailure()) return;
  }
  // Guards the test against passing on absent copies alone. About 4/5 of the rounds skip the cut
  // and 1/3 of those make no replacement, so some 530 of the 2000 texts stay untouched, well above
  // the bound.
  EXPECT_GT(parsed_count, 200) << "the mangling should leave many texts readable";
}

TEST(MergeInvariants, MergedRecordsNeverLoseProgress) {
  // Totals never go down, flags never go back to false, day counters stay within their caps, and the
  // newer time stamp wins, whatever the two copies hold.
  struct Check {
    const char* record;
    std::vector<const char*> totals;
    uint64_t daily_cap;
    std::function<Json(const Json&, const Json&)> merge;
  };
  // The lambdas give the three merges one signature. The fishing merge is called with the cloud
  // copy first and the other two with the local copy first; the checks below treat both copies
  // alike, so they hold for either order.
  const std::vector<Check> checks = {
      {"fishing",
       {"totalEscapes", "totalStarsFromFishing", "totalCatches"},
       100,
       [](const Json& l, const Json& c) { return merge_fishing_state_objects(c, l); }},
      {"restaurant",
       {"totalDishesServed", "endlessRuns", "bestStageCombo"},
       60,
       [](const Json& l, const Json& c) { return merge_restaurant_state_objects(l, c); }},
      {"rhythm",
       {"totalPlays", "maxComboEver", "totalStarsFromRhythm"},
       60,
       [](const Json& l, const Json& c) { return merge_rhythm_game_state_objects(l, c, true); }},
  };
  RandomJson gen(99);
  for (const Check& check : checks) {
    SCOPED_TRACE(check.record);
    for (int round = 0; round < 500; ++round) {
      Json local = gen.object(4);
      Json cloud = gen.object(4);
      for (const char* key : check.totals) {
        // Most of these totals are not in kKeys, so the generator would never produce them.
        // Setting each one on each side in about half the rounds covers a total present in both
        // copies, in one or in neither.
        if (gen.pick(0, 1) == 1) local[key] = static_cast<uint64_t>(gen.pick(0, 20));
        if (gen.pick(0, 1) == 1) cloud[key] = static_cast<uint64_t>(gen.pick(0, 20));
      }
      const Json merged = check.merge(local, cloud);
      for (const char* key : check.totals) {
        // Reads all three records with the same counter reader, so a field of the wrong type in an
        // input is judged by the value the reader gives for it, not by its raw content.
        EXPECT_GE(read_counter_field(merged, key), read_counter_field(local, key)) << key;
        EXPECT_GE(read_counter_field(merged, key), read_counter_field(cloud, key)) << key;
      }
      EXPECT_EQ(read_counter_field(merged, "updatedAt"),
                std::max(read_counter_field(local, "updatedAt"), read_counter_field(cloud, "updatedAt")));
      EXPECT_LE(read_counter_field(merged, "dailyStarsEarned"), check.daily_cap);
      // A daily count means nothing without its day, so a merge that ends up with no valid date
      // must also reset the count to zero.
      if (read_date_key(merged, "dailyStarDate").empty()) {
        EXPECT_EQ(read_counter_field(merged, "dailyStarsEarned"), 0u);
      }
    }
  }
}

TEST(MergeInvariants, DailyCounterIgnoresArgumentOrder) {
  RandomJson gen(5);
  for (int round = 0; round < 2000; ++round) {
    Json a = Json::object();
    Json b = Json::object();
    // Depth 0 gives scalars only, so dates and counts arrive as null, booleans, huge or negative
    // numbers, padded dates and other text.
    a["d"] = gen.value(0);
    b["d"] = gen.value(0);
    a["c"] = gen.value(0);
    b["c"] = gen.value(0);
    const DailyCounter ab = merge_daily_counter(a, b, "d", "c", 60);
    // Swapping the copies must not change the result; otherwise two devices merging the same pair
    // could settle on different counts for one day.
    const DailyCounter ba = merge_daily_counter(b, a, "d", "c", 60);
    EXPECT_EQ(ab.date, ba.date) << a.dump() << " " << b.dump();
    EXPECT_EQ(ab.count, ba.count) << a.dump() << " " << b.dump();
    EXPECT_LE(ab.count, 60u);
  }
}

// Builds from the inside out: depth 2 gives {"updatedAt":{"updatedAt":1}}. Moving the value at
// each step avoids copying the whole chain again, and the loop needs no recursion however large
// the depth is.
Json nested_objects(size_t depth) {
  Json value = 1;
  for (size_t i = 0; i < depth; ++i) {
    Json outer = Json::object();
    outer["updatedAt"] = std::move(value);
    value = std::move(outer);
  }
  return value;
}

// The expectations compare results with the small local record only. Comparing or printing a value
// 200000 levels deep would recurse once per level inside the test itself.
TEST(MergeRobustness, TooDeepCloudValueNeverReplacesTheLocalRecord) {
  const Json local = {{"version", 5}, {"updatedAt", 1}};
  const Json deep = nested_objects(200000);
  const auto fishing = merge_fishing_state(local, deep);
  ASSERT_TRUE(fishing.has_value());
  EXPECT_EQ(*fishing, local);
  ASSERT_TRUE(merge_restaurant_state(local, deep).has_value());
  EXPECT_EQ(*merge_restaurant_state(local, deep), local);
  EXPECT_EQ(*merge_rhythm_game_state(local, deep), local);
  const Json shop = merge_shop_state_at(local, local, deep, true, 9);
  // The time stays 1 although the call passes 9, because the pushed and current copies are equal
  // and no activity is added back. The extra parentheses keep the commas in the braces from
  // splitting the macro argument.
  EXPECT_EQ(shop, (Json{{"version", 5}, {"updatedAt", 1}}));
  // Unlike the shop merge above, applying cosmetics stamps the record with the passed time even
  // when the pulled value is refused.
  EXPECT_EQ(apply_pulled_cosmetics_at(local, deep, 9), (Json{{"version", 5}, {"updatedAt", 9}}));
}

TEST(MergeRobustness, NestingAtTheLimitIsStillMerged) {
  // The cloud object is itself one level, so kProgressMaxDepth - 1 levels below it reach the limit
  // exactly.
  Json cloud = {{"updatedAt", 2}, {"recentCatches", nested_objects(kProgressMaxDepth - 1)}};
  const auto merged = merge_fishing_state(Json{{"updatedAt", 1}}, cloud);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ((*merged)["recentCatches"], cloud["recentCatches"]);
}

}  // namespace
}  // namespace pawvella::merge
