// The highest score each leaderboard can hold, from the games' own rules: the chart builder's notes at
// full combo bonus with FEVER on for each rhythm chart, a flawless run of VIP orders for each restaurant
// stage, every species, shiny and giant for the fishing collection. The page tests work the same numbers
// out of the games' code into tests/fixtures/leaderboard/score_ceilings.json, which this table is checked
// against, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pawvella::server {

struct ChartCeiling {
  std::string_view track;
  std::string_view difficulty;
  uint64_t score;
};

// clang-format off
inline constexpr std::array<ChartCeiling, 24> kChartCeilings{{
    {"vinyl_morning", "chill", 56745},    {"vinyl_morning", "groove", 85635},    {"vinyl_morning", "fever", 95895},
    {"pixel_arcade", "chill", 67185},     {"pixel_arcade", "groove", 119025},    {"pixel_arcade", "fever", 129960},
    {"neon_alley", "chill", 69885},       {"neon_alley", "groove", 115155},      {"neon_alley", "fever", 117810},
    {"mocha_jazz", "chill", 67185},       {"mocha_jazz", "groove", 101475},      {"mocha_jazz", "fever", 144810},
    {"rooftop_breeze", "chill", 80685},   {"rooftop_breeze", "groove", 128205},  {"rooftop_breeze", "fever", 161685},
    {"disco_paws", "chill", 81765},       {"disco_paws", "groove", 115785},      {"disco_paws", "fever", 146160},
    {"starlight_synth", "chill", 79425},  {"starlight_synth", "groove", 128025}, {"starlight_synth", "fever", 142200},
    {"midnight_encore", "chill", 102285}, {"midnight_encore", "groove", 147735}, {"midnight_encore", "fever", 227160},
}};
// Stages 1 to 20.
inline constexpr std::array<uint64_t, 20> kStageCeilings{
    1143, 1579, 1579, 2316, 2316, 2316, 2913, 2913, 2913, 4050,
    4050, 4050, 4050, 4050, 5340, 5160, 6137, 6137, 6835, 6835,
};
// clang-format on

// 100 species at 10 points, 100 shiny species at 25, and 20 for each giant on either record.
inline constexpr uint64_t kFishingCollectionCeiling = 100 * 10 + 100 * 25 + 200 * 20;
inline constexpr uint64_t kClearedChartsCeiling = kChartCeilings.size();
inline constexpr uint64_t kClearedStagesCeiling = kStageCeilings.size();
inline constexpr uint64_t kCampaignStarsCeiling = 3 * kStageCeilings.size();
// A fish caught by hand adds one to the week with each submit.
inline constexpr uint64_t kCatchesPerSubmit = 1;

// The chart's ceiling; none for a chart the game does not have (names already lower-case).
[[nodiscard]] std::optional<uint64_t> chart_ceiling(std::string_view track, std::string_view difficulty);
// The sum of every chart's ceiling: the overall board's.
[[nodiscard]] uint64_t rhythm_overall_ceiling();
// The sum of every stage's ceiling: the campaign board's.
[[nodiscard]] uint64_t campaign_ceiling();
// The best one stage run can score: a weekly campaign step.
[[nodiscard]] uint64_t stage_run_ceiling();

}  // namespace pawvella::server
