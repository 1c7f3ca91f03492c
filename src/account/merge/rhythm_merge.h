// Merge of two copies of the rhythm record, and its cleared-track figure.
#pragma once

#include <cstdint>
#include <optional>

#include "account/merge/merge_common.h"

namespace pawvella::merge {

// Local copy (absent when missing or unreadable) and cloud copy. With a local object the local audio
// offset is kept; a cloud object alone is normalised with the offset set to 0.
[[nodiscard]] std::optional<Json> merge_rhythm_game_state(const std::optional<Json>& local, const Json& cloud);
// Both copies are objects; the answer has exactly the record's 23 keys.
[[nodiscard]] Json merge_rhythm_game_state_objects(const Json& local, const Json& cloud, bool keep_local_audio_offset);
// Distinct tracks with a cleared chart, at most 8.
[[nodiscard]] uint64_t count_rhythm_cleared_charts(const Json& record);

}  // namespace pawvella::merge
