// The account records: the user, the sync cursor, the stored session and a market author, with their
// readers (strict: unknown keys skipped, repeats and wrong kinds refused) and writers (fixed key order).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {

inline constexpr const char* kDefaultAvatarColor = "#c97b3e";

struct AccountUser {
  std::string id;
  std::string short_uid;
  std::string email;
  std::string display_name;
  std::string avatar_color = kDefaultAvatarColor;
  bool has_password = false;
  uint64_t created_at = 0;
  bool operator==(const AccountUser&) const = default;
};

struct SyncCursor {
  uint64_t last_lifetime_stars = 0;
  uint64_t last_spent_stars = 0;
  uint64_t last_lifetime_keystrokes = 0;
  uint64_t last_revision = 0;
  bool operator==(const SyncCursor&) const = default;
};

// The ten cloud progress fields that the cloud summary and the full sync fill.
struct CloudProgress {
  uint64_t stars = 0;
  uint64_t unlocked_count = 0;
  uint64_t fishing_discovered = 0;
  uint64_t fishing_workshop_level = 0;
  uint64_t restaurant_cleared_stages = 0;
  uint64_t rhythm_cleared_tracks = 0;
  bool has_cosmetics = false;
  uint64_t cosmetics_updated_at = 0;
  bool has_settings = false;
  uint64_t settings_updated_at = 0;
  bool operator==(const CloudProgress&) const = default;
};

// In memory the token is always in clear; only the session file keeps it protected.
struct PersistedAccountSession {
  std::string session_token;
  AccountUser user;
  uint64_t last_sync_at = 0;
  SyncCursor sync_cursor;
  CloudProgress cloud;
  bool operator==(const PersistedAccountSession&) const = default;
};

struct CloudMarketSkinAuthor {
  std::string display_name;
  std::string short_uid;
  bool operator==(const CloudMarketSkinAuthor&) const = default;
};

// Readers take a value parsed with duplicate keys refused; none means the record is unreadable.
std::optional<AccountUser> read_account_user(const nlohmann::json& value);
std::optional<SyncCursor> read_sync_cursor(const nlohmann::json& value);
std::optional<CloudMarketSkinAuthor> read_cloud_market_skin_author(const nlohmann::json& value);

// The session members other than the token keys; the token is set by the session file reader.
std::optional<PersistedAccountSession> read_session_members(const nlohmann::json& value);

nlohmann::ordered_json account_user_to_json(const AccountUser& user);
nlohmann::ordered_json sync_cursor_to_json(const SyncCursor& cursor);
nlohmann::ordered_json cloud_market_skin_author_to_json(const CloudMarketSkinAuthor& author);
// Appends the ten cloud members ("cloudStars" … "cloudSettingsUpdatedAt") in their fixed order.
void append_cloud_progress(nlohmann::ordered_json& out, const CloudProgress& cloud);

}  // namespace pawvella
