/*
 * Maps each StateKind to its own reader and writer in the state store and converts between stored
 * text and JSON. A read fetches the text and then parses it; a write renders the value first and
 * calls the store only if that gives text. The shop takes another route: write_state passes it to
 * update_shop_state, which builds the new state inside the store's own update call. A context
 * without a store makes reads and writes fail without an error message.
 */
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
  // The builder ignores the stored copy, so the given value is what gets written whatever the shop
  // file held.
  if (kind == StateKind::kShop) return update_shop_state(context, [&](const auto&) { return value; }).has_value();
  if (!context.store) return false;
  const auto text = state_text(value);
  if (!text) return false;
  const StateStore& store = *context.store;
  SaveResult saved;
  switch (kind) {
    case StateKind::kShop: break;
    case StateKind::kFishing: saved = write_fishing_state(store, *text); break;
    case StateKind::kRestaurant: saved = write_restaurant_state(store, *text); break;
    case StateKind::kRhythm: saved = write_rhythm_state(store, *text); break;
    case StateKind::kSettings: saved = write_settings_json(store, *text); break;
  }
  // A SaveResult holds a value when the save failed, so an empty one means success.
  return !saved.has_value();
}

std::optional<nlohmann::json> update_shop_state(
    const SyncContext& context, const std::function<nlohmann::json(const std::optional<nlohmann::json>& current)>& build) {
  if (!context.store) return std::nullopt;
  std::optional<nlohmann::json> written;
  const SaveResult saved =
      update_shop_state_for_account(*context.store, [&](const std::optional<std::string>& text) -> std::optional<std::string> {
        const std::optional<nlohmann::json> current = text ? merge::parse_progress_json(*text) : std::nullopt;
        nlohmann::json next = build(current);
        auto out = state_text(next);
        // Moved out only after state_text has read it. If there was no text, `written` stays empty
        // and the caller gets none even when the store reports no error.
        if (out) written = std::move(next);
        return out;
      });
  if (saved) return std::nullopt;
  return written;
}

const char* synced_event(StateKind kind) {
  switch (kind) {
    case StateKind::kShop: return "shop-state-synced";
    case StateKind::kFishing: return "fishing-state-synced";
    case StateKind::kRestaurant: return "restaurant-state-synced";
    case StateKind::kRhythm: return "rhythm-state-synced";
    // Settings have no event and leave through the return after the switch, so the result is never
    // a null pointer.
    case StateKind::kSettings: break;
  }
  return "";
}

}  // namespace pawvella::sync
