// Progress predicates and ranking keys, on the cases where a wrong term would pick the wrong copy.
#include "state_store/progress.h"

#include <gtest/gtest.h>

#include <limits>

namespace pawvella {
namespace {

using nlohmann::json;

TEST(ProgressKeys, ScoreTermsByState) {
  struct Row {
    const char* name;
    KeyKind kind;
    const char* state;
    ProgressKey key;
  };
  const std::vector<Row> rows = {
      {"restaurant without a stage counts the first", KeyKind::kRestaurant, R"({})", {500, 0, 0}},
      {"restaurant with stage 0 explicitly", KeyKind::kRestaurant, R"({"highestUnlockedStage":0})", {0, 0, 0}},
      {"restaurant stars capped at 3",
       KeyKind::kRestaurant,
       R"({"highestUnlockedStage":0,"stageRecords":{"s1":{"bestStars":7,"clears":1}},
          "dishRecords":{"d":{"bestGrade":"perfect"}}})",
       {1000 * 3 + 2000 + 750 + 1200, 0, 3 + 1 + 1 + 1}},
      {"rhythm S+ counts as S-grade",
       KeyKind::kRhythm,
       R"({"chartRecords":{"a":{"bestRank":"S+"},"b":{"bestRank":"A"}}})",
       {1200, 0, 0}},
      {"rhythm full combo, all perfect, clears",
       KeyKind::kRhythm,
       R"({"totalNotesHit":7,"chartRecords":{"a":{"fc":true,"ap":true,"clears":2}},"unlockedAchievements":["x"]})",
       {7 + 1800 + 2500 + 2000 + 1500, 0, 4}},
      {"fishing upgrade capped at 10",
       KeyKind::kFishing,
       R"({"workshop":{"upgrades":{"shiny_charm":25}}})",
       {20000, 0, 0}},
      {"fishing records",
       KeyKind::kFishing,
       R"({"totalCatches":2,"shinyRecords":{"a":1},"achievementsUnlocked":{"b":true},"claimedMilestones":[1],"updatedAt":4})",
       {200 + 2500 + 1500 + 3000, 4, 2}},
      {"shop lifetime stars win over stars", KeyKind::kShop, R"({"lifetimeStars":40,"stars":900})", {4000, 0, 0}},
      {"shop stars when lifetime is not a count", KeyKind::kShop, R"({"lifetimeStars":-1,"stars":9})", {900, 0, 0}},
      {"settings fall back to updated_at", KeyKind::kUpdatedAt, R"({"updatedAt":"x","updated_at":12})", {0, 12, 0}},
      {"shelf has no fall-back", KeyKind::kShelf, R"({"revision":2,"updated_at":12,"items":[1]})", {2, 0, 1}},
      {"fractions and strings count as 0",
       KeyKind::kNotes,
       R"({"revision":2.5,"updatedAt":"9","notes":{}})",
       {0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(progress_key(row.kind, json::parse(row.state)), row.key);
  }
}

TEST(ProgressKeys, SumsSaturate) {
  const json state = {{"totalCatches", std::numeric_limits<uint64_t>::max() / 2}, {"totalEscapes", 5}};
  EXPECT_EQ(progress_key(KeyKind::kFishing, state)[0], std::numeric_limits<uint64_t>::max());
}

TEST(ShopCustomisation, EquipmentRules) {
  struct Row {
    const char* name;
    const char* equipped;
    bool customized;
  };
  const std::vector<Row> rows = {
      {"classic everything with the cat's own mouse",
       R"({"cat":{"head":"classic","face":null,"body":null,"wings":null,"mouse":"mouse_little_mouse"}})", false},
      {"cat with the plain mouse", R"({"cat":{"head":"classic","mouse":"mouse_classic"}})", true},
      {"head null", R"({"cat":{"head":null}})", true},
      {"a face string", R"({"frog":{"face":"glasses"}})", true},
      {"a string entry other than classic", R"({"cat":"pirate"})", true},
      {"a classic string entry", R"({"cat":"classic"})", false},
      {"a map without slots", R"({"cat":{"other":1}})", false},
      {"an unknown species keeps the plain mouse", R"({"dragon":{"mouse":"mouse_classic"}})", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shop_state_is_customized(json{{"equippedBySpecies", json::parse(row.equipped)}}), row.customized);
  }
  EXPECT_TRUE(shop_state_is_customized(json::parse(R"({"sceneOutfitsBySpecies":{"cat":{"focus":{}}}})")));
  EXPECT_FALSE(shop_state_is_customized(json::parse(R"({"sceneOutfitsBySpecies":{"cat":{"focus":"x"}}})")));
}

TEST(ProgressPredicates, WhatCountsAsProgress) {
  struct Row {
    const char* name;
    bool (*predicate)(const json&);
    const char* state;
    bool progressed;
  };
  const std::vector<Row> rows = {
      {"fishing milestones alone", fishing_state_is_progressed, R"({"claimedMilestones":[1]})", false},
      {"fishing basket", fishing_state_is_progressed, R"({"workshop":{"fishBasket":{"rare":1}}})", true},
      {"fishing scales", fishing_state_is_progressed, R"({"workshop":{"scales":3}})", true},
      {"rhythm notes hit alone", rhythm_state_is_progressed, R"({"totalNotesHit":50})", false},
      {"rhythm combo", rhythm_state_is_progressed, R"({"maxComboEver":3})", true},
      {"restaurant stage record", restaurant_state_is_progressed, R"({"stageRecords":{"1":{}}})", true},
      {"restaurant nothing", restaurant_state_is_progressed, R"({"totalDishesServed":0,"dishRecords":{}})", false},
      {"shop keystrokes", shop_state_is_progressed, R"({"lifetimeKeystrokes":1})", true},
      {"shop empty unlocks", shop_state_is_progressed, R"({"unlockedIds":[]})", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.predicate(json::parse(row.state)), row.progressed);
  }
}

}  // namespace
}  // namespace pawvella
