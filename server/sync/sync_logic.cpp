// Push decisions on top of the client's own merges and counters.
#include "sync/sync_logic.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_set>
#include <vector>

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
// earnings; an account that never earned starts full.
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

// The members of a stored shop that a push may change, to see whether it changed any.
Json shop_fields(const Json& shop) {
  Json out = Json::array();
  if (!shop.is_object()) return out;
  for (const char* key : {"stars", "lifetimeStars", "lifetimeKeystrokes", "actionProgress", "version"}) {
    const auto it = shop.find(key);
    out.push_back(it == shop.end() ? Json(nullptr) : *it);
  }
  const auto ids = shop.find("unlockedIds");
  out.push_back(ids != shop.end() && ids->is_array());
  return out;
}

// Applies the shop of a push; true when the economy (totals or shop) changed.
bool apply_shop(SyncRecord& record, Json stored_shop, const Json& body, const PushRules& rules, uint64_t now_ms) {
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
  // The account's devices together add no more than it could have earned since its last push.
  Progress& p = record.progress;
  const uint64_t now_s = now_ms / 1000;
  const EarningCredit& credit = p.credit;
  uint64_t star_credit =
      refill(credit.known, credit.stars, credit.at, now_s, rules.stars_per_day, rules.credit_days);
  uint64_t key_credit = refill(credit.known, credit.keys, credit.at, now_s, rules.keystrokes_per_day, rules.credit_days);
  dl = std::min(dl, star_credit);
  dk = std::min(dk, key_credit);
  star_credit -= dl;
  key_credit -= dk;
  const auto totals_before = std::make_tuple(p.lifetime_stars, p.spent_stars, p.keystrokes);
  p.lifetime_stars = sat_add(p.lifetime_stars, dl);
  // Spending past the earnings stays owed: the balance shows 0 until later earnings pay it off.
  p.spent_stars = sat_add(p.spent_stars, ds);
  p.keystrokes = sat_add(p.keystrokes, dk);
  p.credit = EarningCredit{true, star_credit, key_credit, now_s};
  record.device = DeviceTotals{true, now.lifetime, now.spent, now.keys};

  const Json fields_before = shop_fields(stored_shop);
  const bool was_shop = stored_shop.is_object();
  Json shop = shop_with_totals(std::move(stored_shop), p);
  Json& ids = shop["unlockedIds"];
  bool ids_added = false;
  if (pushed.is_object()) {
    if (const auto it = pushed.find("unlockedIds"); it != pushed.end() && it->is_array()) {
      // A set keeps a long list linear: the push runs inside the store's transaction. Its views stay
      // valid while the list grows, as each text lives in its own allocation.
      std::unordered_set<std::string_view> seen;
      seen.reserve(ids.size() + it->size());
      for (const Json& id : ids) {
        if (id.is_string()) seen.insert(id.get_ref<const std::string&>());
      }
      for (const Json& id : *it) {
        if (!id.is_string() || seen.count(id.get_ref<const std::string&>()) > 0) continue;
        ids.push_back(id);
        seen.insert(ids.back().get_ref<const std::string&>());
        ids_added = true;
      }
    }
    if (const auto progress = whole(pushed, "actionProgress")) shop["actionProgress"] = *progress;
    shop["version"] = std::max(whole(shop, "version").value_or(0), whole(pushed, "version").value_or(0));
  }
  if (!p.counts) p.counts = CloudCounts{};
  p.counts->unlocked = shop["unlockedIds"].size();
  const bool changed = !was_shop || ids_added || fields_before != shop_fields(shop) ||
                       totals_before != std::make_tuple(p.lifetime_stars, p.spent_stars, p.keystrokes);
  shop["updatedAt"] = now_ms;
  p.shop_json = shop.dump();
  return changed;
}

// Merges a pushed minigame record into the cloud copy; true when the stored copy changed. `merged` gets
// the cloud copy as it stands after the merge (null when there is none).
template <typename Merge>
bool merge_game(std::string& stored, Json stored_json, const Json& body, const char* key, Merge merge, Json& merged) {
  merged = std::move(stored_json);
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  auto result = merge(std::optional<Json>(*it), merged);
  if (!result) return false;
  merged = std::move(*result);
  std::string text = merge::dump_progress_json(merged);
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

uint64_t star_balance(uint64_t lifetime, uint64_t spent) { return floor_sub(lifetime, spent); }

Json progress_shop(const Progress& p) { return shop_with_totals(parse_or_null(p.shop_json), p); }

Json shop_with_totals(Json shop, const Progress& p) {
  if (!shop.is_object()) {
    shop = Json{{"version", 0}, {"actionProgress", 0}, {"unlockedIds", Json::array()}, {"updatedAt", 0}};
  }
  if (!shop.contains("unlockedIds") || !shop["unlockedIds"].is_array()) shop["unlockedIds"] = Json::array();
  shop["stars"] = star_balance(p.lifetime_stars, p.spent_stars);
  shop["lifetimeStars"] = p.lifetime_stars;
  shop["lifetimeKeystrokes"] = p.keystrokes;
  return shop;
}

// What the device holds once it has taken the snapshot: an overdraft owed shows as nothing spent beyond
// the earnings, so the device's later spending still counts in full.
Json sync_cursor(const Progress& p) {
  return Json{{"lastLifetimeStars", p.lifetime_stars},
              {"lastSpentStars", p.lifetime_stars - star_balance(p.lifetime_stars, p.spent_stars)},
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

// Nesting depth checked while the text is read, building nothing.
class DepthCheck : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return ++depth_ <= merge::kProgressMaxDepth; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return --depth_, true; }
  bool start_array(std::size_t) override { return ++depth_ <= merge::kProgressMaxDepth; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  size_t depth_ = 0;
};

// A stored record as reply text without building it: the text itself when it reads as a record (the
// server wrote it), else null, as a record that cannot be read shows.
std::string_view record_text(const std::string& text) {
  if (text.empty() || text.size() > merge::kProgressMaxBytes) return "null";
  DepthCheck check;
  return Json::sax_parse(text, &check) ? std::string_view(text) : std::string_view("null");
}

// A JSON object's text from members already in text form, in key order as the library writes them.
class ObjectText {
 public:
  void add(std::string_view key, std::string_view value) { members_.emplace_back(std::string(key), value); }
  void add(std::string_view key, const Json& value) {
    owned_.push_back(value.dump());
    add(key, std::string_view(owned_.back()));
  }
  [[nodiscard]] std::string text() {
    std::sort(members_.begin(), members_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t size = 2;
    for (const auto& [key, value] : members_) size += key.size() + value.size() + 4;
    std::string out;
    out.reserve(size);
    out += '{';
    for (const auto& [key, value] : members_) {
      if (out.size() > 1) out += ',';
      out += Json(key).dump();
      out += ':';
      out += value;
    }
    out += '}';
    return out;
  }

 private:
  std::vector<std::pair<std::string, std::string_view>> members_;
  std::deque<std::string> owned_;
};

void add_markers(ObjectText& snapshot, const PrefBackup& prefs) {
  snapshot.add("has_cosmetics", Json(prefs.cosmetics_json.has_value()));
  snapshot.add("cosmetics_updated_at", Json(prefs.cosmetics_updated_at));
  snapshot.add("has_settings", Json(prefs.settings_json.has_value()));
  snapshot.add("settings_updated_at", Json(prefs.settings_updated_at));
}

// The full sync snapshot: the shop with the record's totals, the minigame records as stored, the markers.
std::string snapshot_text(const SyncRecord& record, bool shop_current) {
  const Progress& p = record.progress;
  ObjectText snapshot;
  std::string rebuilt;
  if (!shop_current) rebuilt = progress_shop(p).dump();
  snapshot.add("shop", std::string_view(shop_current ? p.shop_json : rebuilt));
  const std::pair<const char*, const std::string*> games[] = {
      {"fishing", &p.fishing_json}, {"restaurant", &p.restaurant_json}, {"rhythm", &p.rhythm_json}};
  for (const auto& [key, text] : games) {
    if (const std::string_view game = record_text(*text); game != "null") snapshot.add(key, game);
  }
  add_markers(snapshot, record.prefs);
  return snapshot.text();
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

std::string pull_reply_text(const PrefBackup& prefs) {
  const bool has_state = prefs.cosmetics_json.has_value() || prefs.settings_json.has_value();
  ObjectText reply;
  reply.add("ok", Json(true));
  reply.add("has_cloud_state", Json(has_state));
  std::string snapshot = "null";
  if (has_state) {
    ObjectText backup;
    if (prefs.cosmetics_json) backup.add("shop", record_text(*prefs.cosmetics_json));
    if (prefs.settings_json) backup.add("settings", record_text(*prefs.settings_json));
    add_markers(backup, prefs);
    snapshot = backup.text();
  }
  reply.add("snapshot", std::string_view(snapshot));
  return reply.text();
}

CloudCounts count_records(const Progress& p) {
  const Json shop = progress_shop(p);
  const Json fishing = parse_or_null(p.fishing_json);
  return CloudCounts{shop["unlockedIds"].size(), merge::count_fishing_discovered(fishing),
                     merge::count_fishing_workshop_levels(fishing),
                     merge::count_restaurant_cleared_stages(parse_or_null(p.restaurant_json)),
                     merge::count_rhythm_cleared_charts(parse_or_null(p.rhythm_json))};
}

Json cloud_summary(const SyncSummary& s) {
  const CloudCounts counts = s.counts.value_or(CloudCounts{});
  return Json{{"stars", star_balance(s.lifetime_stars, s.spent_stars)},
              {"unlocked_count", counts.unlocked},
              {"fishing_discovered_count", counts.fishing_discovered},
              {"fishing_workshop_level", counts.fishing_workshop},
              {"restaurant_cleared_stages", counts.restaurant_cleared},
              {"rhythm_cleared_tracks", counts.rhythm_cleared},
              {"has_cosmetics", s.has_cosmetics},
              {"has_settings", s.has_settings},
              {"cosmetics_updated_at", s.cosmetics_updated_at},
              {"settings_updated_at", s.settings_updated_at}};
}

std::variant<PushResult, PushRefusal> apply_push(const SyncRecord& stored, const PushRequest& request,
                                                const PushRules& rules, uint64_t now_ms) {
  PushResult result{stored, {}};
  SyncRecord& record = result.record;
  Progress& p = record.progress;
  const Json& body = request.body;
  const bool has_shop = body.contains("shop") && !body["shop"].is_null();
  const bool apply_economy = has_shop && (!request.force_preferences || request.sync_cosmetics);
  const auto unreadable = [](const char* name) {
    return PushRefusal{500, {}, std::string("the stored ") + name + " record cannot be read"};
  };
  // A record stored before the counts were kept gets them now, from what it holds.
  if (!p.counts) p.counts = count_records(p);

  bool changed = false;
  if (apply_economy) {
    auto shop = read_stored(p.shop_json);
    if (!shop) return unreadable("shop");
    changed = apply_shop(record, std::move(*shop), body, rules, now_ms);
  }
  if (!request.force_preferences) {
    struct Game {
      const char* key;
      std::string* text;
      std::optional<Json> (*merge)(const std::optional<Json>&, const Json&);
      uint64_t (*count)(const Json&);
      uint64_t* counted;
      uint64_t (*second)(const Json&);
      uint64_t* second_counted;
    };
    CloudCounts& counts = *p.counts;
    const Game games[] = {
        {"fishing", &p.fishing_json, merge::merge_fishing_state, merge::count_fishing_discovered,
         &counts.fishing_discovered, merge::count_fishing_workshop_levels, &counts.fishing_workshop},
        {"restaurant", &p.restaurant_json, merge::merge_restaurant_state, merge::count_restaurant_cleared_stages,
         &counts.restaurant_cleared, nullptr, nullptr},
        {"rhythm", &p.rhythm_json, merge::merge_rhythm_game_state, merge::count_rhythm_cleared_charts,
         &counts.rhythm_cleared, nullptr, nullptr}};
    for (const Game& game : games) {
      if (!body.contains(game.key) || body[game.key].is_null()) continue;
      auto stored_game = read_stored(*game.text);
      if (!stored_game) return unreadable(game.key);
      Json merged;
      if (!merge_game(*game.text, std::move(*stored_game), body, game.key, game.merge, merged)) continue;
      changed = true;
      *game.counted = game.count(merged);
      if (game.second) *game.second_counted = game.second(merged);
    }
  }
  if (changed) {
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

std::string push_reply_text(const SyncRecord& record, const std::string& kept, bool shop_current) {
  const Shape shape = shape_of(kept);
  ObjectText reply;
  reply.add("ok", Json(true));
  if (!shape.preferences) {
    reply.add("cursor", sync_cursor(record.progress));
    const std::string snapshot = snapshot_text(record, shop_current);
    reply.add("snapshot", std::string_view(snapshot));
    return reply.text();
  }
  const PrefBackup& prefs = record.prefs;
  Json snapshot = Json::object();
  if (shape.cosmetics) {
    // The backed-up cosmetics with the cloud's star economy, which the client merges back.
    Json shop = prefs.cosmetics_json ? parse_or_null(*prefs.cosmetics_json) : Json::object();
    if (!shop.is_object()) shop = Json::object();
    shop.update(progress_shop(record.progress));
    snapshot["shop"] = std::move(shop);
    if (shape.cursor) reply.add("cursor", sync_cursor(record.progress));
  }
  if (shape.settings && prefs.settings_json) snapshot["settings"] = parse_or_null(*prefs.settings_json);
  put_markers(snapshot, prefs);
  reply.add("snapshot", snapshot);
  return reply.text();
}

}  // namespace pawvella::server
