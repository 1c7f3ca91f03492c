// Board names, the week in UTC+8, query values and literal search patterns.
#include "routes/leaderboard_rules.h"

#include <gtest/gtest.h>

#include <fstream>

#include "http/request_head.h"
#include "routes/score_ceilings.h"
#include "store/pruner.h"
#include "store/like_pattern.h"

namespace pawvella::server {
namespace {

// 2026-12-27 is a Sunday; 2026-12-27 16:00 UTC is Monday 00:00 in UTC+8.
constexpr uint64_t kMonday20261228Utc8 = 1'798'387'200;

TEST(LeaderboardRules, WeeksStartOnMondayInUtc8) {
  // A next of 0 marks a row that checks the key only, since the loop skips next_week_start for it.
  struct Row {
    uint64_t now;
    const char* key;
    uint64_t next;
  };
  // The pairs sit one second either side of a boundary. A week belongs to the year that holds its
  // Thursday: the one from 28 December 2026 has Thursday 31 December, so it is 2026-W53, and the
  // one after has 7 January, so it is 2027-W01.
  const Row rows[] = {
      {kMonday20261228Utc8 - 1, "2026-W52", kMonday20261228Utc8},
      {kMonday20261228Utc8, "2026-W53", kMonday20261228Utc8 + 7 * 86'400},
      {kMonday20261228Utc8 + 7 * 86'400 - 1, "2026-W53", kMonday20261228Utc8 + 7 * 86'400},
      {kMonday20261228Utc8 + 7 * 86'400, "2027-W01", kMonday20261228Utc8 + 14 * 86'400},
      {1'704'038'399, "2023-W52", 1'704'038'400},  // 2023-12-31 23:59:59 in UTC+8, a Sunday
      {1'735'660'800, "2025-W01", 0},                      // 2024-12-31 16:00 UTC: Wednesday 00:00 in UTC+8
  };
  for (const Row& row : rows) {
    EXPECT_EQ(week_key(row.now), row.key) << row.now;
    if (row.next) {
      EXPECT_EQ(next_week_start(row.now), row.next) << row.now;
    }
  }
}

TEST(LeaderboardRules, BoardNames) {
  struct Row {
    const char* game;
    const char* board;
    const char* track;
    const char* difficulty;
    const char* key;  // null: no such board
  };
  // Names are matched after trimming and lowercasing. The restaurant row shows that a track and
  // difficulty are left out of the key of a board that is no chart, even when they are nonsense.
  const Row rows[] = {
      {" Fishing ", "COLLECTION", "", "", "fishing:collection"},
      {"restaurant", "endless", "x", "chill", "restaurant:endless"},
      {"rhythm", "chart", " Disco_Paws ", "Groove", "rhythm:chart:disco_paws:groove"},
      {"rhythm", "chart", "", "groove", nullptr},
      {"rhythm", "chart", "sun_rise-2", "groove", nullptr},
      {"rhythm", "chart", "disco_paws", "expert", nullptr},
      {"fishing", "chart", "disco_paws", "groove", nullptr},
      {"", "", "", "", nullptr},
  };
  for (const Row& row : rows) {
    const auto key = board_key(row.game, row.board, row.track, row.difficulty);
    if (row.key) {
      EXPECT_EQ(key, std::optional<std::string>(row.key)) << row.game << "/" << row.board;
    } else {
      EXPECT_FALSE(key) << row.game << "/" << row.board;
    }
  }
}

// The server's table holds the numbers the page tests work out of the games' own code.
TEST(LeaderboardRules, CeilingsAreTheGamesOwn) {
  const char* root = std::getenv("PAWVELLA_SOURCE_DIR");
  std::ifstream file(std::string(root ? root : ".") + "/tests/fixtures/leaderboard/score_ceilings.json");
  // With exceptions off, a file that is absent or malformed parses to a discarded value, which the
  // is_object check turns into a plain test failure.
  const auto fixture = nlohmann::json::parse(file, nullptr, false);
  ASSERT_TRUE(fixture.is_object()) << "score_ceilings.json not found";
  EXPECT_EQ(fixture["fishing_collection"], kFishingCollectionCeiling);
  // Equal sizes matter because the loop walks only the fixture: a surplus chart in the server's
  // table would otherwise go unnoticed.
  ASSERT_EQ(fixture["rhythm_charts"].size(), kChartCeilings.size());
  uint64_t overall = 0;
  for (const auto& [chart, score] : fixture["rhythm_charts"].items()) {
    // Fixture keys read track:difficulty. In "midnight_encore:fever" the colon is at index 15,
    // giving "midnight_encore" and "fever".
    const auto colon = chart.find(':');
    EXPECT_EQ(chart_ceiling(chart.substr(0, colon), chart.substr(colon + 1)), score.get<uint64_t>()) << chart;
    overall += score.get<uint64_t>();
  }
  EXPECT_EQ(rhythm_overall_ceiling(), overall);
  ASSERT_EQ(fixture["restaurant_stages"].size(), kStageCeilings.size());
  uint64_t campaign = 0;
  uint64_t best = 0;
  for (size_t i = 0; i < kStageCeilings.size(); ++i) {
    EXPECT_EQ(fixture["restaurant_stages"][i], kStageCeilings[i]) << "stage " << i + 1;
    campaign += kStageCeilings[i];
    best = std::max(best, kStageCeilings[i]);
  }
  EXPECT_EQ(campaign_ceiling(), campaign);
  EXPECT_EQ(stage_run_ceiling(), best);
  // The 5 are the boards without a track: fishing collection and manual_catches, restaurant
  // endless and campaign, and rhythm overall.
  EXPECT_EQ(known_board_keys().size(), 5 + kChartCeilings.size());
}

TEST(LeaderboardRules, ThePrunerKeepsFourPastWeeksOfTheRealBoards) {
  const PruneRules rules = prune_rules(kMonday20261228Utc8, 180, 90);
  // The given time opens W53, so the four past weeks are W49 to W52 and the limit is the oldest of
  // them.
  EXPECT_EQ(rules.weeks_before, "2026-W49");
  EXPECT_EQ(rules.boards, known_board_keys());
  EXPECT_NE(std::find(rules.boards.begin(), rules.boards.end(), "rhythm:chart:midnight_encore:fever"), rules.boards.end());
}

TEST(LeaderboardRules, QueryValuesDecodeAndSearchesStayLiteral) {
  // The first q wins, %25 becomes a percent sign and + a space. Below, a name must match whole,
  // and a cut-off escape or an encoded NUL yields no value at all.
  EXPECT_EQ(query_param("a=1&q=%25+x&q=second", "q"), std::optional<std::string>("% x"));
  EXPECT_EQ(query_param("flag&b=2", "flag"), std::optional<std::string>(""));
  EXPECT_FALSE(query_param("qq=1", "q"));
  EXPECT_FALSE(query_param("q=%2", "q"));
  EXPECT_FALSE(query_param("q=%00", "q"));
  // The outer percent signs are the wildcards. The ones typed by the user, like the underscore and
  // the backslash, get a backslash so that they match only themselves.
  EXPECT_EQ(like_contains(R"(5%_\x)"), R"(%5\%\_\\x%)");
}

}  // namespace
}  // namespace pawvella::server
