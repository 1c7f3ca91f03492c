// Merge of two copies of the restaurant record, and its cleared-stage figure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/merge/merge_common.h"

namespace pawvella::merge {

// Local copy (absent when missing or unreadable) and cloud copy; a cloud object without a local object is
// normalised by merging it with itself.
[[nodiscard]] std::optional<Json> merge_restaurant_state(const std::optional<Json>& local, const Json& cloud);
// Both copies are objects; the answer has exactly the record's 22 keys.
[[nodiscard]] Json merge_restaurant_state_objects(const Json& local, const Json& cloud);
// Distinct stages 1..20 with clears or stars, at most 20.
[[nodiscard]] uint64_t count_restaurant_cleared_stages(const Json& record);
// The grade of highest rank (perfect, tasty, pass, burnt); on equal rank the later item.
[[nodiscard]] std::string best_dish_grade(const std::vector<std::string>& grades);

}  // namespace pawvella::merge
