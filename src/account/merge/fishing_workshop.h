// The fishing rod workshop inside a fishing record: sanitising, progress tests and the merge of two copies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "account/merge/merge_common.h"

namespace pawvella::merge {

// The listed keys of an object, each count-read and capped; missing keys 0.
[[nodiscard]] Json read_capped_counter_map(const Json* value, std::initializer_list<std::string_view> keys,
                                           uint64_t cap);
// The trimmed bait id when it names a bait with stock above 0 in the given stock map, else null.
[[nodiscard]] Json validate_equipped_bait(const Json* value, const Json& baits);
// The workshop with exactly its twelve keys, every value read and clamped.
[[nodiscard]] Json sanitize_fishing_workshop(const Json& value);

// Any listed key of the named child object reads non-zero.
[[nodiscard]] bool any_listed_counter_positive(const Json& workshop, std::string_view child,
                                               std::initializer_list<std::string_view> keys);
// Scales, exchanges, pity, an equipped bait, an upgrade, a fail stack or a bait in stock.
[[nodiscard]] bool fishing_workshop_has_economy(const Json& workshop);
// Economy, basket fish or idle basket counts; backfillDone does not count, since every page-written copy
// carries it and it would hide an older copy's basket.
[[nodiscard]] bool fishing_workshop_has_play_progress(const Json& workshop);
// Play progress, or backfillDone set.
[[nodiscard]] bool fishing_workshop_has_progress(const Json& workshop);

// The merged workshop of a cloud and a local record; none when neither holds a non-empty workshop.
[[nodiscard]] std::optional<Json> merge_fishing_workshops(const Json& cloud, const Json& local, bool cloud_newer);

}  // namespace pawvella::merge
