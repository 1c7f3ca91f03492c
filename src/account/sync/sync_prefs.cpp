// Preference upload and pull: this device's cosmetics and settings to the account's backup and back.
#include <chrono>
#include <mutex>

#include "account/merge/progress_json.h"
#include "account/merge/shop_merge.h"
#include "account/sync/sync_context.h"
#include "account/sync/sync_helpers.h"
#include "account/sync/sync_replies.h"
#include "account/sync/sync_state_files.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sync::StateKind;

// Notices and errors are shown to the user as they stand, so each run has its own signed-out and
// session-changed text, and a missing backup is worded by which parts were asked for.
constexpr const char* kUploadSignedOutText = "请先登录帕维账号后再上传配置";
constexpr const char* kUploadNothingText = "本机暂无可上传的装扮或设置数据，请先调整设置后再试";
constexpr const char* kUploadChangedText = "上传期间登录状态已变更，已放弃写入旧会话";
constexpr const char* kPullSignedOutText = "请先登录帕维账号后再拉取配置";
constexpr const char* kPullChangedText = "拉取期间登录状态已变更，已放弃写入旧会话";
constexpr const char* kPullFailedText = "拉取云端配置失败，请稍后重试";
constexpr const char* kNoBackupText = "云端暂无已上传的装扮或设置备份，请先在原设备点击「上传到云端」";
constexpr const char* kNoCosmeticsBackupText = "云端暂无已上传的装饰穿戴备份，请先在原设备点击「上传到云端」";
constexpr const char* kNoSettingsBackupText = "云端暂无已上传的设置配置备份，请先在原设备点击「上传到云端」";

// Empty shop for an upload that has appearance settings but no shop state on this device. It gives
// the appearance member an object to sit in, and the upload sends default deltas with it because
// there is no local count to compare with the cursor.
json minimal_shop(uint64_t now_ms) {
  return json{{"version", 3},         {"stars", 0},         {"lifetimeStars", 0},
              {"lifetimeKeystrokes", 0}, {"actionProgress", 0}, {"unlockedIds", json::array()},
              {"equippedBySpecies", json::object()}, {"sceneOutfitsBySpecies", json::object()},
              {"accessoryMaterials", json::object()}, {"updatedAt", now_ms}};
}

// Picks the text a run ends with after a 401. The manager gets the token the request was sent
// with, so a session stored since then is not the one invalidated; when it returns no text, the
// caller's changed_text is used.
std::string expired(const SyncContext& context, const std::string& token, const char* changed_text) {
  if (auto text = context.manager.invalidate_session_if_current(token, context.publisher)) return *text;
  return changed_text;
}

// Shared last step of upload and pull, reached only after store_run_session succeeded. The status
// is read last, after the notice is set and the update is emitted, so the caller gets the state as
// it stands at the end of the run.
SyncRunOutcome finish(const SyncContext& context, SyncRunResult result) {
  context.manager.set_last_notice(result.notice);
  context.manager.emit_account_updated(context.publisher);
  result.status = context.manager.account_get_status();
  return result;
}

// Expects at least one flag to be true. With both false it would return the settings text, which
// the upload rules out by returning kUploadNothingText first.
const char* upload_notice(bool cosmetics, bool settings) {
  if (cosmetics && settings) return "已将本机装饰穿戴与设置配置上传到云端";
  return cosmetics ? "已将本机装饰穿戴上传到云端" : "已将本机设置配置上传到云端";
}

// The missing flags mean that a part was asked for and the cloud has no backup of it; they only
// matter when the other part was applied. Cosmetics applied with settings asked for but absent
// gives the text with the note in brackets, while cosmetics applied with settings not asked for
// gives the plain one.
const char* pull_notice(bool cosmetics_applied, bool settings_applied, bool cosmetics_missing, bool settings_missing) {
  if (cosmetics_applied && settings_applied) return "已从云端拉取并应用装饰穿戴与设置配置";
  if (cosmetics_applied)
    return settings_missing ? "已拉取装饰穿戴（云端暂无设置配置备份）" : "已从云端拉取并应用装饰穿戴";
  if (settings_applied)
    return cosmetics_missing ? "已拉取设置配置（云端暂无装饰穿戴备份）" : "已从云端拉取并应用设置配置";
  return "未检测到可应用的云端配置";
}

}  // namespace

// Sends the chosen parts in one push, merges the shop that comes back, then stores the cloud
// summary and cursor. Returns a text when the run stops early and a SyncRunResult when it goes
// through. The two arguments are what the caller asked for; has_cosmetics and has_settings narrow
// them to what this device really has.
SyncRunOutcome account_upload_preferences(const SyncContext& context, bool include_cosmetics, bool include_settings) {
  if (!include_cosmetics && !include_settings) return std::string(kUploadNothingChosenText);
  // Held until the function returns, network request included. Pull and the full sync take the
  // same lock, so two runs cannot mix their reads and writes of the state files and the session.
  std::lock_guard held(context.manager.sync_run_lock());
  auto session = context.manager.current_session_token(kUploadSignedOutText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  // The run edits its own copy of the session. The token identifies that session at every later
  // check, and start_user lets store_run_session notice a profile change made while the request
  // was out.
  PersistedAccountSession copy = std::move(std::get<PersistedAccountSession>(session));
  const std::string token = copy.session_token;
  const AccountUser start_user = copy.user;

  const auto shop = include_cosmetics ? sync::read_state(context, StateKind::kShop) : std::nullopt;
  // Read for a cosmetics-only upload too, because the appearance part of the cosmetics is kept in
  // the settings state.
  const auto settings = sync::read_state(context, StateKind::kSettings);
  const auto appearance = include_cosmetics && settings ? sync::appearance_subset(*settings) : std::nullopt;
  std::optional<json> cloud_settings;
  // Settings that hold nothing but device-local members strip down to an empty object and count as
  // nothing to upload.
  if (include_settings && settings)
    if (json stripped = sync::strip_device_local_settings(*settings); !stripped.empty()) cloud_settings = std::move(stripped);
  const bool has_cosmetics = include_cosmetics && (shop || appearance);
  const bool has_settings = include_settings && cloud_settings.has_value();
  if (!has_cosmetics && !has_settings) return std::string(kUploadNothingText);

  const uint64_t now_ms = context.now_milliseconds();
  json body = json::object();
  body["device_hash"] = context.device_hash;
  body["device_label"] = "Windows";
  body["sync_nonce"] = sync::make_sync_nonce(context.device_hash, now_ms);
  // The flags follow what the body holds, not what was asked for: a request for both on a device
  // without settings state goes out with sync_settings false and no settings member.
  body["sync_cosmetics"] = has_cosmetics;
  body["sync_settings"] = has_settings;
  body["force_preferences"] = true;
  if (has_cosmetics) {
    // Deltas are counted from the cursor stored with the session, so moving that cursor also moves
    // the starting point of the next push.
    const auto deltas = shop ? sync::compute_star_sync_deltas(*shop, copy.sync_cursor) : sync::StarDeltas{};
    body["delta_lifetime_stars"] = deltas.lifetime_stars;
    body["delta_spent_stars"] = deltas.spent_stars;
    body["delta_keystrokes"] = deltas.keystrokes;
    // The appearance is added to a copy. The shop that was read stays untouched, since the merge
    // after the reply needs it as it was. The is_object test matters because nlohmann's operator[]
    // with a key throws on other kinds, such as an array.
    json sent = shop ? *shop : minimal_shop(now_ms);
    if (appearance && sent.is_object()) sent["appearance"] = *appearance;
    body["shop"] = std::move(sent);
  }
  if (has_settings) {
    body["settings"] = *cloud_settings;
    // Settings without a usable updatedAt are sent with the time of this upload.
    body["settings_updated_at"] = sync::whole_member(*settings, "updatedAt").value_or(now_ms);
  }

  ApiRequest push = sync::sync_request(
      HttpMethod::kPost, "/v1/sync/push", token, [](const json& v) { return sync::read_sync_push_reply(v).has_value(); },
      7s, true);
  push.body = std::move(body);
  auto result = context.client.request(push);
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  // The user can sign out or switch accounts while the request is out. This check comes before the
  // 401 test and before any write, so a late answer for the old session changes nothing in the new
  // one.
  if (!context.manager.is_session_current(token)) return std::string(kUploadChangedText);
  if (response.status == 401) return expired(context, token, kUploadChangedText);
  // value() relies on the client having run the reader given to sync_request on this same reply.
  // Without that check an unreadable reply would throw here.
  const auto reply = sync::read_sync_push_reply(response.reply).value();
  if (response.status > 399 || !reply.ok) return sync::cloud_upload_failed(reply.message);

  SyncRunResult out;
  bool shop_save_failed = false;
  if (reply.snapshot) {
    const json& snapshot = *reply.snapshot;
    sync::detect_cloud_cosmetics(copy.cloud, snapshot);
    if (has_cosmetics && snapshot.is_object() && snapshot.contains("shop")) {
      const json& cloud_shop = snapshot.at("shop");
      if (auto stars = sync::whole_member(cloud_shop, "stars")) copy.cloud.stars = *stars;
      if (cloud_shop.is_object())
        if (auto ids = cloud_shop.find("unlockedIds"); ids != cloud_shop.end() && ids->is_array())
          copy.cloud.unlocked_count = ids->size();
      // The merge receives three shops: the one that was sent, the one found at write time and the
      // cloud's. The first two can differ, because the local shop may change while the request is
      // out.
      const auto merged = sync::update_shop_state(context, [&](const std::optional<json>& current) {
        return merge::merge_shop_state_at(shop, current, cloud_shop, false, context.now_milliseconds());
      });
      if (merged) {
        context.publisher.emit_to_all(sync::synced_event(StateKind::kShop), sync::event_payload(*merged));
        out.shop_updated = true;
      } else {
        shop_save_failed = true;
      }
    }
  }
  if (!context.manager.is_session_current(token)) return std::string(kUploadChangedText);
  // The cursor moves only if cosmetics were sent and no shop save failed. A settings-only upload
  // sent no deltas, and after a failed save the old cursor stays as the base for the next count.
  const auto cursor = has_cosmetics && !shop_save_failed ? reply.cursor : std::nullopt;
  const SessionUpdate stored = store_run_session(context, token, start_user, copy, cursor);
  if (stored.kind == SessionUpdateKind::kSessionChanged) return std::string(kUploadChangedText);
  if (stored.kind == SessionUpdateKind::kFailed) return stored.error;
  // For an upload this means the settings were sent; the local settings state is not written here.
  out.settings_updated = has_settings;
  out.notice = upload_notice(has_cosmetics, has_settings);
  return finish(context, std::move(out));
}

// Fetches the cloud snapshot and applies the chosen parts: shop cosmetics go to the shop state,
// appearance and settings to the settings state. Finding no backup ends with a text, not with an
// empty result. The session is checked after the request and again before the final store.
SyncRunOutcome account_pull_preferences(const SyncContext& context, bool include_cosmetics, bool include_settings) {
  if (!include_cosmetics && !include_settings) return std::string(kPullNothingChosenText);
  std::lock_guard held(context.manager.sync_run_lock());
  auto session = context.manager.current_session_token(kPullSignedOutText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  PersistedAccountSession copy = std::move(std::get<PersistedAccountSession>(session));
  const std::string token = copy.session_token;
  const AccountUser start_user = copy.user;

  // Both steps are best effort: the result of sync_skins is dropped, so a failed skin step does
  // not stop the preference pull, and library_sync is an optional callback.
  if (include_cosmetics) {
    (void)sync_skins(context, token);
    if (context.library_sync) context.library_sync();
  }
  auto result = context.client.request(sync::sync_request(
      HttpMethod::kPost, "/v1/sync/pull", token, [](const json& v) { return sync::read_sync_pull_reply(v).has_value(); },
      7s, true));
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  if (!context.manager.is_session_current(token)) return std::string(kPullChangedText);
  if (response.status == 401) return expired(context, token, kPullChangedText);
  const auto reply = sync::read_sync_pull_reply(response.reply).value();
  if (response.status > 399 || !reply.ok) return reply.message.value_or(kPullFailedText);
  if (!reply.has_cloud_state || !reply.snapshot) return std::string(kNoBackupText);
  const json& snapshot = *reply.snapshot;

  sync::detect_cloud_cosmetics(copy.cloud, snapshot);
  const auto appearance = include_cosmetics ? sync::extract_appearance_settings(snapshot) : std::nullopt;
  // Appearance found in the snapshot is enough to go on, even when has_cosmetics is false. In that
  // case the shop step below is skipped and only the settings state can change.
  const bool cosmetics_wanted = include_cosmetics && (copy.cloud.has_cosmetics || appearance);
  const bool settings_wanted = include_settings && copy.cloud.has_settings;
  if (!cosmetics_wanted && !settings_wanted) {
    // The backup fields alone: lastSyncAt stays as it was, and a failed store is ignored.
    (void)store_run_session(context, token, start_user, copy, std::nullopt, false);
    context.manager.emit_account_updated(context.publisher);
    if (include_cosmetics && include_settings) return std::string(kNoBackupText);
    return std::string(include_cosmetics ? kNoCosmeticsBackupText : kNoSettingsBackupText);
  }

  bool cosmetics_applied = false;
  bool settings_applied = false;
  const json* member_shop = snapshot.is_object() && snapshot.contains("shop") ? &snapshot.at("shop") : nullptr;
  if (cosmetics_wanted && copy.cloud.has_cosmetics && member_shop) {
    const auto pulled = sync::update_shop_state(context, [&](const std::optional<json>& current) {
      return merge::apply_pulled_cosmetics_at(current, *member_shop, context.now_milliseconds());
    });
    if (pulled) {
      context.publisher.emit_to_all("shop-cosmetics-pulled", sync::event_payload(*pulled));
      cosmetics_applied = true;
    }
  }
  // Appearance and settings end up in the same state, so both are merged into local one after the
  // other and written once. They share one stamp, which is worked out before either merge changes
  // local.
  if (appearance || settings_wanted) {
    auto local = sync::read_state(context, StateKind::kSettings);
    const uint64_t stamp = sync::pull_settings_stamp(local, copy.cloud, context.now_milliseconds());
    json changes = json::object();
    bool appearance_merged = false;
    if (appearance)
      if (auto merged = sync::merge_pulled_settings(local, *appearance, stamp)) {
        local = std::move(merged->merged);
        changes.update(merged->applied);
        appearance_merged = true;
      }
    const json* member_settings =
        snapshot.is_object() && snapshot.contains("settings") ? &snapshot.at("settings") : nullptr;
    // This merge starts from the result of the appearance merge. A key applied by both therefore
    // ends with the value from the settings, in local and in changes alike, since json::update
    // overwrites existing keys.
    if (settings_wanted && member_settings)
      if (auto merged = sync::apply_pulled_settings(local, *member_settings, stamp)) {
        local = std::move(merged->merged);
        changes.update(merged->applied);
        settings_applied = true;
      }
    // Changes are only filled after local has been assigned, so local holds a value whenever this
    // reaches the write. The event carries the applied members alone, not the full settings.
    if (!changes.empty() && sync::write_state(context, StateKind::kSettings, *local)) {
      context.publisher.emit_to_all("cloud-config-synced", sync::event_payload(changes));
      if (appearance_merged) cosmetics_applied = true;
    } else {
      // Nothing was written, so the settings do not count as applied. cosmetics_applied is left
      // alone because the shop step may already have saved its part.
      settings_applied = false;
    }
  }
  if (!context.manager.is_session_current(token)) return std::string(kPullChangedText);

  const bool cosmetics_missing = include_cosmetics && !copy.cloud.has_cosmetics;
  const bool settings_missing = include_settings && !copy.cloud.has_settings;
  SyncRunResult out;
  out.shop_updated = cosmetics_applied;
  out.settings_updated = settings_applied;
  out.notice = pull_notice(cosmetics_applied, settings_applied, cosmetics_missing, settings_missing);
  // No cursor is passed: a pull sends no deltas, so the base for the next push must stay where it
  // was.
  const SessionUpdate stored = store_run_session(context, token, start_user, copy, std::nullopt);
  if (stored.kind == SessionUpdateKind::kSessionChanged) return std::string(kPullChangedText);
  if (stored.kind == SessionUpdateKind::kFailed) return stored.error;
  return finish(context, std::move(out));
}

}  // namespace pawvella
