// Reading and writing the progress records that the merges take in: cloud and file texts are bounded in
// size and depth before any merge sees them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "account/merge/merge_common.h"
#include "util/json_strict.h"

namespace pawvella::merge {

inline constexpr size_t kProgressMaxDepth = 64;
inline constexpr size_t kProgressMaxBytes = 4 * 1024 * 1024;

// Limits for a cloud answer or a state file that holds progress records.
[[nodiscard]] StrictJsonLimits progress_json_limits();

// The parsed value, or none when the text is not valid JSON or breaks the limits (a missing, unreadable or
// invalid copy counts as absent).
[[nodiscard]] std::optional<Json> parse_progress_json(std::string_view text);

// True when the value nests no deeper than the limit (walked without recursion).
[[nodiscard]] bool within_progress_depth(const Json& value, size_t max_depth = kProgressMaxDepth);

// A copy that a merge may read: present and within the depth limit; null otherwise.
[[nodiscard]] const Json* usable_copy(const std::optional<Json>& copy);
// A cloud value that the merges take as an object: an object within the depth limit.
[[nodiscard]] bool is_usable_object(const Json& cloud);

// Compact JSON text; text that is not valid UTF-8 is replaced rather than refused.
[[nodiscard]] std::string dump_progress_json(const Json& value);

}  // namespace pawvella::merge
