/*
 * Converts the account records between JSON and their structs. A reader fills a struct that starts
 * with its defaults and checks the RecordReader once at the end, so a bad member yields none
 * instead of a half-filled record. read_session_members builds on the user and cursor readers. The
 * writers use the camelCase keys that the readers look for, so a key renamed on one side must be
 * renamed on the other.
 */
#include "account/account_records.h"

#include "account/record_reader.h"

namespace pawvella {

std::optional<AccountUser> read_account_user(const nlohmann::json& value) {
  RecordReader reader(value);
  AccountUser user;
  reader.text(user.id, "id", {}, true);
  // Where two key names are given, the record may use either spelling; account_user_to_json writes
  // the camelCase one.
  reader.text(user.short_uid, "shortUid", "short_uid", true);
  reader.text(user.email, "email", {}, true);
  reader.text(user.display_name, "displayName", "display_name", true);
  reader.text(user.avatar_color, "avatarColor", "avatar_color");
  reader.flag(user.has_password, "hasPassword", "has_password");
  reader.count(user.created_at, "createdAt", "created_at");
  if (!reader.ok()) return std::nullopt;
  return user;
}

std::optional<SyncCursor> read_sync_cursor(const nlohmann::json& value) {
  RecordReader reader(value);
  SyncCursor cursor;
  // Unlike the user fields, the cursor counters have a single spelling, so a snake_case key here
  // would be skipped as unknown.
  reader.count(cursor.last_lifetime_stars, "lastLifetimeStars");
  reader.count(cursor.last_spent_stars, "lastSpentStars");
  reader.count(cursor.last_lifetime_keystrokes, "lastLifetimeKeystrokes");
  reader.count(cursor.last_revision, "lastRevision");
  if (!reader.ok()) return std::nullopt;
  return cursor;
}

std::optional<CloudMarketSkinAuthor> read_cloud_market_skin_author(const nlohmann::json& value) {
  RecordReader reader(value);
  CloudMarketSkinAuthor author;
  reader.text(author.display_name, "displayName", "display_name");
  reader.text(author.short_uid, "shortUid", "short_uid");
  if (!reader.ok()) return std::nullopt;
  return author;
}

std::optional<PersistedAccountSession> read_session_members(const nlohmann::json& value) {
  RecordReader reader(value);
  PersistedAccountSession session;
  const auto* user = reader.find("user");
  // A session without a user is unreadable as a whole, whatever its other members hold.
  if (!user) return std::nullopt;
  auto read_user = read_account_user(*user);
  if (!read_user) return std::nullopt;
  session.user = std::move(*read_user);
  reader.count(session.last_sync_at, "lastSyncAt");
  // Missing and malformed differ here: without "syncCursor" the four counters stay 0, but a cursor
  // that cannot be read refuses the whole session.
  if (const auto* cursor = reader.find("syncCursor")) {
    auto read_cursor = read_sync_cursor(*cursor);
    if (!read_cursor) return std::nullopt;
    session.sync_cursor = *read_cursor;
  }
  auto& cloud = session.cloud;
  reader.count(cloud.stars, "cloudStars");
  reader.count(cloud.unlocked_count, "cloudUnlockedCount");
  reader.count(cloud.fishing_discovered, "cloudFishingDiscovered");
  reader.count(cloud.fishing_workshop_level, "cloudFishingWorkshopLevel");
  reader.count(cloud.restaurant_cleared_stages, "cloudRestaurantClearedStages");
  reader.count(cloud.rhythm_cleared_tracks, "cloudRhythmClearedTracks");
  reader.flag(cloud.has_cosmetics, "cloudHasCosmetics");
  reader.count(cloud.cosmetics_updated_at, "cloudCosmeticsUpdatedAt");
  reader.flag(cloud.has_settings, "cloudHasSettings");
  reader.count(cloud.settings_updated_at, "cloudSettingsUpdatedAt");
  // This covers lastSyncAt and the cloud members; the nested user and cursor were checked by their
  // own readers. The returned session still has an empty session_token, which the caller must set.
  if (!reader.ok()) return std::nullopt;
  return session;
}

nlohmann::ordered_json account_user_to_json(const AccountUser& user) {
  // ordered_json keeps insertion order, so the order of these assignments is the order of the
  // output. A plain json object would sort its keys and put "avatarColor" before "id".
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = user.id;
  out["shortUid"] = user.short_uid;
  out["email"] = user.email;
  out["displayName"] = user.display_name;
  out["avatarColor"] = user.avatar_color;
  out["hasPassword"] = user.has_password;
  out["createdAt"] = user.created_at;
  return out;
}

nlohmann::ordered_json sync_cursor_to_json(const SyncCursor& cursor) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["lastLifetimeStars"] = cursor.last_lifetime_stars;
  out["lastSpentStars"] = cursor.last_spent_stars;
  out["lastLifetimeKeystrokes"] = cursor.last_lifetime_keystrokes;
  out["lastRevision"] = cursor.last_revision;
  return out;
}

// Writes into the caller's object instead of nesting a new one: cloud.stars of 120 becomes
// "cloudStars": 120 beside the other members, as read_session_members expects. `out` must be an
// object or null, since indexing another kind by key throws.
void append_cloud_progress(nlohmann::ordered_json& out, const CloudProgress& cloud) {
  out["cloudStars"] = cloud.stars;
  out["cloudUnlockedCount"] = cloud.unlocked_count;
  out["cloudFishingDiscovered"] = cloud.fishing_discovered;
  out["cloudFishingWorkshopLevel"] = cloud.fishing_workshop_level;
  out["cloudRestaurantClearedStages"] = cloud.restaurant_cleared_stages;
  out["cloudRhythmClearedTracks"] = cloud.rhythm_cleared_tracks;
  out["cloudHasCosmetics"] = cloud.has_cosmetics;
  out["cloudCosmeticsUpdatedAt"] = cloud.cosmetics_updated_at;
  out["cloudHasSettings"] = cloud.has_settings;
  out["cloudSettingsUpdatedAt"] = cloud.settings_updated_at;
}

nlohmann::ordered_json cloud_market_skin_author_to_json(const CloudMarketSkinAuthor& author) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["displayName"] = author.display_name;
  out["shortUid"] = author.short_uid;
  return out;
}

}  // namespace pawvella
