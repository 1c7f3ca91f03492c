// Merge of two copies of the fishing record, and the fishing figures of the account status.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "account/merge/merge_common.h"

namespace pawvella::merge {

// Local copy (absent when missing or unreadable) and cloud copy; none only when neither gives a value.
[[nodiscard]] std::optional<Json> merge_fishing_state(const std::optional<Json>& local, const Json& cloud);
// Both copies are objects.
[[nodiscard]] Json merge_fishing_state_objects(const Json& cloud, const Json& local);
// One record map (plain or shiny) and its catch total.
[[nodiscard]] std::pair<Json, uint64_t> merge_fishing_species_records(const Json* cloud_map, const Json* local_map,
                                                                      bool local_not_older);

// Distinct keys of the plain and shiny record maps together.
[[nodiscard]] uint64_t count_fishing_discovered(const Json& record);
// Sum of the four upgrade levels, each at most 10.
[[nodiscard]] uint64_t count_fishing_workshop_levels(const Json& record);

}  // namespace pawvella::merge
