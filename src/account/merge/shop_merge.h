// Settling the shop file after cloud work: the sync merge, pulled cosmetics and the version they write.
#pragma once

#include <cstdint>
#include <optional>

#include "account/merge/merge_common.h"

namespace pawvella::merge {

// The cloud's star economy with this computer's activity between the push (pushed) and the answer
// (current) added back on top. With include_cosmetics the cloud's cosmetic keys and version are taken too.
[[nodiscard]] Json merge_shop_state(const std::optional<Json>& pushed, const std::optional<Json>& current,
                                    const Json& cloud, bool include_cosmetics = false);
[[nodiscard]] Json merge_shop_state_at(const std::optional<Json>& pushed, const std::optional<Json>& current,
                                       const Json& cloud, bool include_cosmetics, uint64_t now_ms);

// The local file with the pulled cosmetics, version and unlocked ids applied.
[[nodiscard]] Json apply_pulled_cosmetics(const std::optional<Json>& local, const Json& pulled);
[[nodiscard]] Json apply_pulled_cosmetics_at(const std::optional<Json>& local, const Json& pulled, uint64_t now_ms);

// The version written with pulled cosmetics.
[[nodiscard]] uint64_t shop_state_version(uint64_t local_version, const Json& cloud);

// A shop number: a non-negative whole number (also when written as a fraction such as 120.0), else none.
[[nodiscard]] std::optional<uint64_t> read_shop_integer(const Json* value);

}  // namespace pawvella::merge
