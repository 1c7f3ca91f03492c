/*
 * Both ceiling tables are read afresh on every call, so the lookup, the two sums and the maximum
 * follow an edit of the tables with no second number to change.
 */
#include "routes/score_ceilings.h"

#include <algorithm>
#include <numeric>

namespace pawvella::server {

std::optional<uint64_t> chart_ceiling(std::string_view track, std::string_view difficulty) {
  for (const ChartCeiling& c : kChartCeilings) {
    if (c.track == track && c.difficulty == difficulty) return c.score;
  }
  return std::nullopt;
}

uint64_t rhythm_overall_ceiling() {
  return std::accumulate(kChartCeilings.begin(), kChartCeilings.end(), uint64_t{0},
                         [](uint64_t sum, const ChartCeiling& c) { return sum + c.score; });
}

uint64_t campaign_ceiling() { return std::accumulate(kStageCeilings.begin(), kStageCeilings.end(), uint64_t{0}); }

// The dereference needs a table with at least one stage; it gives 6835 now.
uint64_t stage_run_ceiling() { return *std::max_element(kStageCeilings.begin(), kStageCeilings.end()); }

}  // namespace pawvella::server
