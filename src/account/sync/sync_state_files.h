// The state files cloud sync reads and writes, through the state store's readers and guarded writers.
#pragma once

#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "account/sync/sync_context.h"

namespace pawvella::sync {

enum class StateKind { kShop, kFishing, kRestaurant, kRhythm, kSettings };

// The parsed best copy; none when missing, unreadable or not JSON.
std::optional<nlohmann::json> read_state(const SyncContext& context, StateKind kind);
// Compact text with sorted members through the state's guarded writer; false when refused or failed.
bool write_state(const SyncContext& context, StateKind kind, const nlohmann::json& value);
// The shop file set from what `build` makes of the stored copy, read and written under one hold of the
// store's lock so that no page save lands in between; the state written, or none when refused or failed.
std::optional<nlohmann::json> update_shop_state(
    const SyncContext& context, const std::function<nlohmann::json(const std::optional<nlohmann::json>& current)>& build);
// "shop-state-synced", "fishing-state-synced", … (none for the settings).
const char* synced_event(StateKind kind);

}  // namespace pawvella::sync
