#include "account/sync/sync_state_files.h"

#include "account/merge/progress_json.h"
#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"

namespace pawvella::sync {

std::optional<nlohmann::json> read_state(const SyncContext& context, StateKind kind) {
  if (!context.store) return std::nullopt;
  const StateStore& store = *context.store;
  std::optional<std::string> text;
  switch (kind) {
    case StateKind::kShop: text = read_shop_state(store); break;
    case StateKind::kFishing: text = read_fishing_state(store); break;
    case StateKind::kRestaurant: text = read_restaurant_state(store); break;
    case StateKind::kRhythm: text = read_rhythm_state(store); break;
    case StateKind::kSettings: text = read_settings_json(store); break;
  }
  if (!text) return std::nullopt;
  return merge::parse_progress_json(*text);
}

bool write_state(const SyncContext& context, StateKind kind, const nlohmann::json& value) {
  if (!context.store) return false;
  const auto text = state_text(value);
  if (!text) return false;
  const StateStore& store = *context.store;
  SaveResult saved;
  switch (kind) {
    case StateKind::kShop: saved = write_shop_state(store, *text); break;
    case StateKind::kFishing: saved = write_fishing_state(store, *text); break;
    case StateKind::kRestaurant: saved = write_restaurant_state(store, *text); break;
    case StateKind::kRhythm: saved = write_rhythm_state(store, *text); break;
    case StateKind::kSettings: saved = write_settings_json(store, *text); break;
  }
  return !saved.has_value();
}

const char* synced_event(StateKind kind) {
  switch (kind) {
    case StateKind::kShop: return "shop-state-synced";
    case StateKind::kFishing: return "fishing-state-synced";
    case StateKind::kRestaurant: return "restaurant-state-synced";
    case StateKind::kRhythm: return "rhythm-state-synced";
    case StateKind::kSettings: break;
  }
  return "";
}

}  // namespace pawvella::sync
