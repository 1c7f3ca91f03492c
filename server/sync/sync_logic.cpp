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

constexpr uint64_t kDaySeconds = 86'400;
constexpr const char* kRecordTooLarge = "同步内容超过云端存档上限，未作任何更改";

uint64_t floor_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
uint64_t sat_add(uint64_t a, uint64_t b) {
  a = std::min(a, kMaxCounter);
  return b >= kMaxCounter - a ? kMaxCounter : a + b;
}
uint64_t capped(uint64_t a) { return std::min(a, kMaxCounter); }

// For replies: a record that cannot be read shows as none.
Json parse_or_null(const std::string& text) {
  if (text.empty()) return nullptr;
  return merge::parse_progress_json(text).value_or(Json(nullptr));
}

// For a push that rewrites the record: null when none was stored, none when the stored text cannot be read.
std::optional<Json> read_stored(const std::string& text) {
  if (text.empty()) return Json(nullptr);
  return merge::parse_progress_json(text);
}

// Earnings credit: it grows by the daily rate over the time since it was last worked out, up to `days` of
// earnings; a device never seen before starts full.
uint64_t refill(bool known, uint64_t credit, uint64_t since, uint64_t now, uint64_t per_day, uint64_t days) {
  const uint64_t cap = per_day > kMaxCounter / days ? kMaxCounter : per_day * days;
  if (!known) return cap;
  const uint64_t elapsed = std::min(now > since ? now - since : 0, days * kDaySeconds);
  const uint64_t grown = elapsed == 0 || per_day <= UINT64_MAX / elapsed ? per_day * elapsed / kDaySeconds : cap;
  return std::min(cap, sat_add(credit, grown));
}

struct DeviceReport {
  uint64_t lifetime = 0;
  uint64_t spent = 0;
  uint64_t keys = 0;
};

// The device's own totals, read as the client reads them for its deltas.
DeviceReport report_of(const Json& shop) {
  DeviceReport r;
  const uint64_t stars = capped(whole(shop, "stars").value_or(0));
  r.lifetime = std::max(stars, capped(whole(shop, "lifetimeStars").value_or(stars)));
  r.spent = r.lifetime - stars;
  r.keys = capped(whole(shop, "lifetimeKeystrokes").value_or(0));
  return r;
}

void apply_shop(SyncRecord& record, const Json& stored_shop, const Json& body, const PushRules& rules,
                uint64_t now_ms) {
  const Json& pushed = body["shop"];
  const DeviceReport now = report_of(pushed);
  uint64_t dl = whole(body, "delta_lifetime_stars").value_or(0);
  uint64_t ds = whole(body, "delta_spent_stars").value_or(0);
  uint64_t dk = whole(body, "delta_keystrokes").value_or(0);
  const DeviceTotals& before = record.device;
  if (before.known) {
    // A delta resent after a held-back cursor counts only what this device really added since.
    dl = std::min(dl, floor_sub(now.lifetime, before.abs_lifetime));
    ds = std::min(ds, floor_sub(now.spent, before.abs_spent));
    dk = std::min(dk, floor_sub(now.keys, before.abs_keys));
  }
  // No device adds more than it could have earned since its last push.
  const uint64_t now_s = now_ms / 1000;
  uint64_t star_credit =
      refill(before.known, before.star_credit, before.credited_at, now_s, rules.stars_per_day, rules.credit_days);
  uint64_t key_credit =
      refill(before.known, before.key_credit, before.credited_at, now_s, rules.keystrokes_per_day, rules.credit_days);
  dl = std::min(dl, star_credit);
  dk = std::min(dk, key_credit);
  star_credit -= dl;
  key_credit -= dk;
  Progress& p = record.progress;
  p.lifetime_stars = sat_add(p.lifetime_stars, dl);
  p.spent_stars = std::min(sat_add(p.spent_stars, ds), p.lifetime_stars);
  p.keystrokes = sat_add(p.keystrokes, dk);
  record.device = DeviceTotals{true, now.lifetime, now.spent, now.keys, star_credit, key_credit, now_s};

  Json shop = shop_with_totals(stored_shop, p);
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
bool merge_game(std::string& stored, const Json& stored_json, const Json& body, const char* key, Merge merge) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  const auto merged = merge(std::optional<Json>(*it), stored_json);
  if (!merged) return false;
  std::string text = merge::dump_progress_json(*merged);
  if (text == stored) return false;
  stored = std::move(text);
  return true;
}

struct Shape {
  bool preferences = false;
  bool cosmetics = false;
  bool settings = false;
  bool cursor = true;
};

std::string kept_of(const Shape& s) {
  return Json{{"preferences", s.preferences}, {"cosmetics", s.cosmetics}, {"settings", s.settings},
              {"cursor", s.cursor}}
      .dump();
}

Shape shape_of(const std::string& kept) {
  const Json j = Json::parse(kept, nullptr, false);
  if (!j.is_object()) return Shape{};
  return Shape{j.value("preferences", false), j.value("cosmetics", false), j.value("settings", false),
               j.value("cursor", true)};
}

}  // namespace

Json progress_shop(const Progress& p) { return shop_with_totals(parse_or_null(p.shop_json), p); }

Json shop_with_totals(Json shop, const Progress& p) {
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

std::variant<PushResult, PushRefusal> apply_push(const SyncRecord& stored, const PushRequest& request,
                                                const PushRules& rules, uint64_t now_ms) {
  PushResult result{stored, {}};
  SyncRecord& record = result.record;
  Progress& p = record.progress;
  const Json& body = request.body;
  const bool has_shop = body.contains("shop") && !body["shop"].is_null();
  const bool apply_economy = has_shop && (!request.force_preferences || request.sync_cosmetics);
  const Progress before = stored.progress;
  const auto unreadable = [](const char* name) {
    return PushRefusal{500, {}, std::string("the stored ") + name + " record cannot be read"};
  };

  if (apply_economy) {
    const auto shop = read_stored(p.shop_json);
    if (!shop) return unreadable("shop");
    apply_shop(record, *shop, body, rules, now_ms);
  }
  bool games_changed = false;
  if (!request.force_preferences) {
    struct Game {
      const char* key;
      std::string* text;
      std::optional<Json> (*merge)(const std::optional<Json>&, const Json&);
    };
    const Game games[] = {{"fishing", &p.fishing_json, merge::merge_fishing_state},
                          {"restaurant", &p.restaurant_json, merge::merge_restaurant_state},
                          {"rhythm", &p.rhythm_json, merge::merge_rhythm_game_state}};
    for (const Game& game : games) {
      if (!body.contains(game.key) || body[game.key].is_null()) continue;
      const auto stored_game = read_stored(*game.text);
      if (!stored_game) return unreadable(game.key);
      games_changed |= merge_game(*game.text, *stored_game, body, game.key, game.merge);
    }
  }
  const auto economy_of = [](const Progress& g) {
    Json shop = parse_or_null(g.shop_json);
    if (shop.is_object()) shop.erase("updatedAt");
    return std::make_tuple(g.lifetime_stars, g.spent_stars, g.keystrokes, shop.dump());
  };
  if (games_changed || (apply_economy && economy_of(before) != economy_of(p))) {
    ++p.revision;
    p.updated_at = now_ms;
  }

  Shape shape;
  if (request.force_preferences) {
    shape = Shape{true, request.sync_cosmetics, request.sync_settings, apply_economy};
    PrefBackup& prefs = record.prefs;
    if (request.sync_cosmetics) {
      prefs.cosmetics_json = body.value("shop", Json::object()).dump();
      prefs.cosmetics_updated_at = now_ms;
    }
    if (request.sync_settings) {
      prefs.settings_json = body["settings"].dump();
      const auto at = whole(body, "settings_updated_at");
      prefs.settings_updated_at = at && *at > 0 ? *at : now_ms;
    }
  }
  // One limit for every stored record, checked on what would be stored.
  for (const std::string* text : {&p.shop_json, &p.fishing_json, &p.restaurant_json, &p.rhythm_json}) {
    if (text->size() > rules.record_limit) return PushRefusal{413, kRecordTooLarge, {}};
  }
  for (const auto* text : {&record.prefs.cosmetics_json, &record.prefs.settings_json}) {
    if (*text && (*text)->size() > rules.record_limit) return PushRefusal{413, kRecordTooLarge, {}};
  }
  result.kept = kept_of(shape);
  return result;
}

Json push_reply(const SyncRecord& record, const std::string& kept) {
  const Shape shape = shape_of(kept);
  Json reply{{"ok", true}};
  if (!shape.preferences) {
    reply["cursor"] = sync_cursor(record.progress);
    reply["snapshot"] = progress_snapshot(record);
    return reply;
  }
  const PrefBackup& prefs = record.prefs;
  Json snapshot = Json::object();
  if (shape.cosmetics) {
    // The backed-up cosmetics with the cloud's star economy, which the client merges back.
    Json shop = prefs.cosmetics_json ? parse_or_null(*prefs.cosmetics_json) : Json::object();
    if (!shop.is_object()) shop = Json::object();
    shop.update(progress_shop(record.progress));
    snapshot["shop"] = std::move(shop);
    if (shape.cursor) reply["cursor"] = sync_cursor(record.progress);
  }
  if (shape.settings && prefs.settings_json) snapshot["settings"] = parse_or_null(*prefs.settings_json);
  put_markers(snapshot, prefs);
  reply["snapshot"] = std::move(snapshot);
  return reply;
}

}  // namespace pawvella::server
