// The state files cloud sync reads and writes, through the state store's readers and guarded writers.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "account/sync/sync_context.h"

namespace pawvella::sync {

enum class StateKind { kShop, kFishing, kRestaurant, kRhythm, kSettings };

// The parsed best copy; none when missing, unreadable or not JSON.
std::optional<nlohmann::json> read_state(const SyncContext& context, StateKind kind);
// Compact text with sorted members through the state's guarded writer; false when refused or failed.
bool write_state(const SyncContext& context, StateKind kind, const nlohmann::json& value);
// "shop-state-synced", "fishing-state-synced", … (none for the settings).
const char* synced_event(StateKind kind);

}  // namespace pawvella::sync
