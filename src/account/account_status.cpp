#include "account/account_status.h"

#include "account/record_reader.h"

namespace pawvella {

AccountStatus make_account_status(const std::optional<PersistedAccountSession>& session,
                                  std::optional<std::string> notice) {
  AccountStatus status;
  status.last_notice = std::move(notice);
  if (!session) return status;
  status.authenticated = true;
  status.user = session->user;
  status.last_sync_at = session->last_sync_at;
  status.last_revision = session->sync_cursor.last_revision;
  status.cloud = session->cloud;
  return status;
}

nlohmann::ordered_json account_status_json(const AccountStatus& status) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["authenticated"] = status.authenticated;
  out["user"] = status.user ? account_user_to_json(*status.user) : nlohmann::ordered_json(nullptr);
  out["lastSyncAt"] = status.last_sync_at;
  out["lastRevision"] = status.last_revision;
  append_cloud_progress(out, status.cloud);
  out["lastNotice"] =
      status.last_notice ? nlohmann::ordered_json(*status.last_notice) : nlohmann::ordered_json(nullptr);
  return out;
}

std::string account_status_to_json(const AccountStatus& status) {
  return account_status_json(status).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<CloudProgress> read_cloud_summary(const nlohmann::json& value) {
  RecordReader reader(value);
  CloudProgress cloud;
  reader.count(cloud.stars, "stars");
  reader.count(cloud.unlocked_count, "unlocked_count");
  reader.count(cloud.fishing_discovered, "fishing_discovered_count");
  reader.count(cloud.fishing_workshop_level, "fishing_workshop_level");
  reader.count(cloud.restaurant_cleared_stages, "restaurant_cleared_stages");
  reader.count(cloud.rhythm_cleared_tracks, "rhythm_cleared_tracks");
  reader.flag(cloud.has_cosmetics, "has_cosmetics");
  reader.count(cloud.cosmetics_updated_at, "cosmetics_updated_at");
  reader.flag(cloud.has_settings, "has_settings");
  reader.count(cloud.settings_updated_at, "settings_updated_at");
  if (!reader.ok()) return std::nullopt;
  return cloud;
}

std::optional<AuthMeApiResp> read_auth_me_reply(const nlohmann::json& value) {
  RecordReader reader(value);
  AuthMeApiResp reply;
  if (!reader.find("ok")) return std::nullopt;
  reader.flag(reply.ok, "ok");
  reader.flag(reply.authenticated, "authenticated");
  // A null user or summary counts as none.
  if (const auto* user = reader.find("user"); user && !user->is_null()) {
    reply.user = read_account_user(*user);
    if (!reply.user) return std::nullopt;
  }
  if (const auto* summary = reader.find("cloud_summary"); summary && !summary->is_null()) {
    reply.cloud_summary = read_cloud_summary(*summary);
    if (!reply.cloud_summary) return std::nullopt;
  }
  if (!reader.ok()) return std::nullopt;
  return reply;
}

}  // namespace pawvella
