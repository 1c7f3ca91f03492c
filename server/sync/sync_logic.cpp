// Push decisions on top of the client's own merges and counters.
#include "sync/sync_logic.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

#include "account/merge/fishing_merge.h"
#include "account/merge/progress_json.h"
#include "account/merge/restaurant_merge.h"
#include "account/merge/rhythm_merge.h"

namespace pawvella::server {

namespace {

// A count only when it is a JSON integer of at least 0 (no fraction, no exponent).
std::optional<uint64_t> whole(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
  return std::nullopt;
}

uint64_t floor_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t sat_add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

Json parse_or_null(const std::string& text) {
  if (text.empty()) return nullptr;
  return merge::parse_progress_json(text).value_or(Json(nullptr));
}

struct DeviceReport {
  uint64_t lifetime = 0;
  uint64_t spent = 0;
  uint64_t keys = 0;
};

// The device's own totals, read as the client reads them for its deltas.
DeviceReport report_of(const Json& shop) {
  DeviceReport r;
  const uint64_t stars = whole(shop, "stars").value_or(0);
  r.lifetime = std::max(stars, whole(shop, "lifetimeStars").value_or(stars));
  r.spent = r.lifetime - stars;
  r.keys = whole(shop, "lifetimeKeystrokes").value_or(0);
  return r;
}

void apply_shop(SyncRecord& record, const Json& body, uint64_t now_ms) {
  const Json& pushed = body["shop"];
  const DeviceReport now = report_of(pushed);
  uint64_t dl = whole(body, "delta_lifetime_stars").value_or(0);
  uint64_t ds = whole(body, "delta_spent_stars").value_or(0);
  uint64_t dk = whole(body, "delta_keystrokes").value_or(0);
  if (record.device.known) {
    // A delta resent after a held-back cursor counts only what this device really added since.
    dl = std::min(dl, floor_sub(now.lifetime, record.device.abs_lifetime));
    ds = std::min(ds, floor_sub(now.spent, record.device.abs_spent));
    dk = std::min(dk, floor_sub(now.keys, record.device.abs_keys));
  }
  Progress& p = record.progress;
  p.lifetime_stars = sat_add(p.lifetime_stars, dl);
  p.spent_stars = std::min(sat_add(p.spent_stars, ds), p.lifetime_stars);
  p.keystrokes = sat_add(p.keystrokes, dk);
  record.device = DeviceTotals{true, now.lifetime, now.spent, now.keys};

  Json shop = progress_shop(p);
  Json ids = shop["unlockedIds"];
  if (pushed.is_object()) {
    if (const auto it = pushed.find("unlockedIds"); it != pushed.end() && it->is_array()) {
      // A set keeps a long list linear: the push runs inside the store's transaction.
      std::unordered_set<std::string> seen;
      for (const Json& id : ids) {
        if (id.is_string()) seen.insert(id.get<std::string>());
      }
      for (const Json& id : *it) {
        if (id.is_string() && seen.insert(id.get<std::string>()).second) ids.push_back(id);
      }
    }
    if (const auto progress = whole(pushed, "actionProgress")) shop["actionProgress"] = *progress;
    shop["version"] = std::max(whole(shop, "version").value_or(0), whole(pushed, "version").value_or(0));
  }
  shop["unlockedIds"] = std::move(ids);
  shop["updatedAt"] = now_ms;
  p.shop_json = shop.dump();
}

// Merges a pushed minigame record into the cloud copy; true when the stored copy changed.
template <typename Merge>
bool merge_game(std::string& stored, const Json& body, const char* key, Merge merge) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  const auto merged = merge(std::optional<Json>(*it), parse_or_null(stored));
  if (!merged) return false;
  std::string text = merge::dump_progress_json(*merged);
  if (text == stored) return false;
  stored = std::move(text);
  return true;
}

}  // namespace

Json progress_shop(const Progress& p) {
  Json shop = parse_or_null(p.shop_json);
  if (!shop.is_object()) {
    shop = Json{{"version", 0}, {"actionProgress", 0}, {"unlockedIds", Json::array()}, {"updatedAt", 0}};
  }
  if (!shop.contains("unlockedIds") || !shop["unlockedIds"].is_array()) shop["unlockedIds"] = Json::array();
  shop["stars"] = p.lifetime_stars - p.spent_stars;
  shop["lifetimeStars"] = p.lifetime_stars;
  shop["lifetimeKeystrokes"] = p.keystrokes;
  return shop;
}

Json sync_cursor(const Progress& p) {
  return Json{{"lastLifetimeStars", p.lifetime_stars},
              {"lastSpentStars", p.spent_stars},
              {"lastLifetimeKeystrokes", p.keystrokes},
              {"lastRevision", p.revision}};
}

namespace {

void put_markers(Json& snapshot, const PrefBackup& prefs) {
  snapshot["has_cosmetics"] = prefs.cosmetics_json.has_value();
  snapshot["cosmetics_updated_at"] = prefs.cosmetics_updated_at;
  snapshot["has_settings"] = prefs.settings_json.has_value();
  snapshot["settings_updated_at"] = prefs.settings_updated_at;
}

}  // namespace

Json progress_snapshot(const SyncRecord& record) {
  Json snapshot{{"shop", progress_shop(record.progress)}};
  const std::pair<const char*, const std::string*> games[] = {{"fishing", &record.progress.fishing_json},
                                                              {"restaurant", &record.progress.restaurant_json},
                                                              {"rhythm", &record.progress.rhythm_json}};
  for (const auto& [key, text] : games) {
    if (Json game = parse_or_null(*text); !game.is_null()) snapshot[key] = std::move(game);
  }
  put_markers(snapshot, record.prefs);
  return snapshot;
}

Json preferences_snapshot(const PrefBackup& prefs) {
  if (!prefs.cosmetics_json && !prefs.settings_json) return nullptr;
  Json snapshot = Json::object();
  if (prefs.cosmetics_json) snapshot["shop"] = parse_or_null(*prefs.cosmetics_json);
  if (prefs.settings_json) snapshot["settings"] = parse_or_null(*prefs.settings_json);
  put_markers(snapshot, prefs);
  return snapshot;
}

Json cloud_summary(const SyncRecord& record) {
  const Progress& p = record.progress;
  const Json shop = progress_shop(p);
  const Json fishing = parse_or_null(p.fishing_json);
  const Json restaurant = parse_or_null(p.restaurant_json);
  const Json rhythm = parse_or_null(p.rhythm_json);
  return Json{{"stars", p.lifetime_stars - p.spent_stars},
              {"unlocked_count", shop["unlockedIds"].size()},
              {"fishing_discovered_count", merge::count_fishing_discovered(fishing)},
              {"fishing_workshop_level", merge::count_fishing_workshop_levels(fishing)},
              {"restaurant_cleared_stages", merge::count_restaurant_cleared_stages(restaurant)},
              {"rhythm_cleared_tracks", merge::count_rhythm_cleared_charts(rhythm)},
              {"has_cosmetics", record.prefs.cosmetics_json.has_value()},
              {"has_settings", record.prefs.settings_json.has_value()},
              {"cosmetics_updated_at", record.prefs.cosmetics_updated_at},
              {"settings_updated_at", record.prefs.settings_updated_at}};
}

PushResult apply_push(const SyncRecord& stored, const PushRequest& request, uint64_t now_ms) {
  PushResult result{stored, Json::object()};
  SyncRecord& record = result.record;
  const Json& body = request.body;
  const bool has_shop = body.contains("shop") && !body["shop"].is_null();
  const bool apply_economy = has_shop && (!request.force_preferences || request.sync_cosmetics);
  const Progress before = stored.progress;

  if (apply_economy) apply_shop(record, body, now_ms);
  bool games_changed = false;
  if (!request.force_preferences) {
    Progress& p = record.progress;
    games_changed |= merge_game(p.fishing_json, body, "fishing", merge::merge_fishing_state);
    games_changed |= merge_game(p.restaurant_json, body, "restaurant", merge::merge_restaurant_state);
    games_changed |= merge_game(p.rhythm_json, body, "rhythm", merge::merge_rhythm_game_state);
  }
  const auto economy_of = [](const Progress& p) {
    Json shop = parse_or_null(p.shop_json);
    if (shop.is_object()) shop.erase("updatedAt");
    return std::make_tuple(p.lifetime_stars, p.spent_stars, p.keystrokes, shop.dump());
  };
  if (games_changed || economy_of(before) != economy_of(record.progress)) {
    ++record.progress.revision;
    record.progress.updated_at = now_ms;
  }

  Json& reply = result.reply;
  reply["ok"] = true;
  if (!request.force_preferences) {
    reply["cursor"] = sync_cursor(record.progress);
    reply["snapshot"] = progress_snapshot(record);
    return result;
  }
  PrefBackup& prefs = record.prefs;
  Json snapshot = Json::object();
  if (request.sync_cosmetics) {
    prefs.cosmetics_json = body.value("shop", Json::object()).dump();
    prefs.cosmetics_updated_at = now_ms;
    // The backed-up cosmetics with the cloud's star economy, which the client merges back.
    Json shop = body.value("shop", Json::object());
    if (!shop.is_object()) shop = Json::object();
    shop.update(progress_shop(record.progress));
    snapshot["shop"] = std::move(shop);
    if (apply_economy) reply["cursor"] = sync_cursor(record.progress);
  }
  if (request.sync_settings) {
    prefs.settings_json = body["settings"].dump();
    const auto at = whole(body, "settings_updated_at");
    prefs.settings_updated_at = at && *at > 0 ? *at : now_ms;
    snapshot["settings"] = body["settings"];
  }
  put_markers(snapshot, prefs);
  reply["snapshot"] = std::move(snapshot);
  return result;
}

}  // namespace pawvella::server
