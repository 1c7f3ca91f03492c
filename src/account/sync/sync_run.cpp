// The full sync run: refresh the account, the skin and library steps, push the progress, apply the cloud
// snapshot, then store the cursor and announce the new status.
#include <chrono>
#include <mutex>

#include "account/merge/fishing_merge.h"
#include "account/merge/progress_json.h"
#include "account/merge/restaurant_merge.h"
#include "account/merge/rhythm_merge.h"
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

constexpr const char* kNotSignedInText = "当前未登录帕维账号";
constexpr const char* kChangedBeforePushText = "同步期间登录状态已变更，已中止旧会话同步";
constexpr const char* kChangedAfterPushText = "同步期间登录状态已变更，已放弃写入旧会话";

// State handed from step to step of one full sync. The steps edit copy in memory only, and
// store_run_session writes the chosen parts back at the end. The four optional states are what the
// push sent; an empty one was not available on this device and is left out of the body.
struct Run {
  PersistedAccountSession copy;
  std::string token;
  AccountUser start_user;
  std::optional<json> shop, fishing, restaurant, rhythm;
  SyncRunResult result;
  bool shop_save_failed = false;
};

// Sets the state's file from the merge and announces it; false when it could not be written.
bool write_and_announce(const SyncContext& context, StateKind kind, const json& merged) {
  // The event goes out only after the file is written, so listeners are not told of progress that
  // was not saved.
  if (!sync::write_state(context, kind, merged)) return false;
  context.publisher.emit_to_all(sync::synced_event(kind), sync::event_payload(merged));
  return true;
}

// For counts known only from this device: they may raise the cloud summary but not lower it. With
// 12 in the summary, a local 9 leaves 12 and a local 15 makes it 15.
void max_into(uint64_t& field, uint64_t value) { field = std::max(field, value); }

// Applies the snapshot of an accepted push; the text when the session changed before anything was written.
std::optional<std::string> apply_cloud_snapshot(const SyncContext& context, Run& run, const json& snapshot) {
  if (!context.manager.is_session_current(run.token)) return std::string(kChangedAfterPushText);
  CloudProgress& cloud = run.copy.cloud;
  sync::detect_cloud_cosmetics(cloud, snapshot);
  // Gives null for a missing part, but a pointer for a part that is present as JSON null, which is
  // why the game states below also test is_object.
  const auto part = [&](const char* key) -> const json* {
    if (!snapshot.is_object()) return nullptr;
    const auto found = snapshot.find(key);
    return found == snapshot.end() ? nullptr : &*found;
  };

  if (const json* cloud_shop = part("shop")) {
    // The summary describes the cloud, so stars and the unlocked count come from the cloud's shop
    // and not from the merged local one.
    if (auto stars = sync::whole_member(*cloud_shop, "stars")) cloud.stars = *stars;
    if (cloud_shop->is_object())
      if (auto ids = cloud_shop->find("unlockedIds"); ids != cloud_shop->end() && ids->is_array())
        cloud.unlocked_count = ids->size();
    // run.shop is the shop that was pushed and current is the one found at write time, which may
    // have moved on during the request. A failed save is noted in shop_save_failed, which later
    // holds the cursor back.
    const auto merged = sync::update_shop_state(context, [&](const std::optional<json>& current) {
      return merge::merge_shop_state_at(run.shop, current, *cloud_shop, false, context.now_milliseconds());
    });
    if (merged) context.publisher.emit_to_all(sync::synced_event(StateKind::kShop), sync::event_payload(*merged));
    run.result.shop_updated = merged.has_value();
    run.shop_save_failed = !run.result.shop_updated;
  }

  // The local state is read again here instead of using run.fishing, so progress made while the
  // push was out goes into the merge and is not overwritten. When the merge gives nothing, the
  // file and the summary both stay as they are.
  if (const json* cloud_fishing = part("fishing"); cloud_fishing && cloud_fishing->is_object()) {
    if (auto merged = merge::merge_fishing_state(sync::read_state(context, StateKind::kFishing), *cloud_fishing)) {
      // The counts are taken from the merged state even if the write below fails; only
      // fishing_updated shows whether the file was saved.
      cloud.fishing_discovered = merge::count_fishing_discovered(*merged);
      cloud.fishing_workshop_level = merge::count_fishing_workshop_levels(*merged);
      run.result.fishing_updated = write_and_announce(context, StateKind::kFishing, *merged);
    }
  } else if (run.fishing) {
    max_into(cloud.fishing_discovered, merge::count_fishing_discovered(*run.fishing));
    max_into(cloud.fishing_workshop_level, merge::count_fishing_workshop_levels(*run.fishing));
  }

  // An empty object counts as no cloud progress here and for rhythm, and takes the local branch.
  // Fishing passes an empty object on to its merge.
  if (const json* cloud_restaurant = part("restaurant");
      cloud_restaurant && cloud_restaurant->is_object() && !cloud_restaurant->empty()) {
    if (auto merged =
            merge::merge_restaurant_state(sync::read_state(context, StateKind::kRestaurant), *cloud_restaurant)) {
      cloud.restaurant_cleared_stages = merge::count_restaurant_cleared_stages(*merged);
      run.result.restaurant_updated = write_and_announce(context, StateKind::kRestaurant, *merged);
    }
  } else if (run.restaurant) {
    max_into(cloud.restaurant_cleared_stages, merge::count_restaurant_cleared_stages(*run.restaurant));
  }

  if (const json* cloud_rhythm = part("rhythm"); cloud_rhythm && cloud_rhythm->is_object() && !cloud_rhythm->empty()) {
    if (auto merged = merge::merge_rhythm_game_state(sync::read_state(context, StateKind::kRhythm), *cloud_rhythm)) {
      cloud.rhythm_cleared_tracks = merge::count_rhythm_cleared_charts(*merged);
      run.result.rhythm_updated = write_and_announce(context, StateKind::kRhythm, *merged);
    }
  } else if (run.rhythm) {
    max_into(cloud.rhythm_cleared_tracks, merge::count_rhythm_cleared_charts(*run.rhythm));
  }
  return std::nullopt;
}

// The server no longer knows the session: sign out, unless another session is stored by now.
std::string expired(const SyncContext& context, const std::string& token, const char* changed_text) {
  if (auto text = context.manager.invalidate_session_if_current(token, context.publisher)) return *text;
  return changed_text;
}

// Sends progress only: both preference flags are false, and appearance or settings are never
// added, since those travel with account_upload_preferences. A state that could not be read is
// left out of the body, not sent as null.
json push_body(const SyncContext& context, const Run& run) {
  json body = json::object();
  body["device_hash"] = context.device_hash;
  body["device_label"] = "Windows";
  body["sync_nonce"] = sync::make_sync_nonce(context.device_hash, context.now_milliseconds());
  body["sync_cosmetics"] = false;
  body["sync_settings"] = false;
  if (run.shop) {
    // Counted against the cursor in the run's copy, which refresh_account does not touch.
    const auto deltas = sync::compute_star_sync_deltas(*run.shop, run.copy.sync_cursor);
    body["shop"] = *run.shop;
    body["delta_lifetime_stars"] = deltas.lifetime_stars;
    body["delta_spent_stars"] = deltas.spent_stars;
    body["delta_keystrokes"] = deltas.keystrokes;
  }
  if (run.fishing) body["fishing"] = *run.fishing;
  if (run.restaurant) body["restaurant"] = *run.restaurant;
  if (run.rhythm) body["rhythm"] = *run.rhythm;
  return body;
}

// Refreshes the copy's user and summary from /v1/auth/me; the text when the run must end.
std::optional<std::string> refresh_account(const SyncContext& context, Run& run) {
  auto result = context.client.request(sync::sync_request(
      HttpMethod::kGet, "/v1/auth/me", run.token,
      [](const json& v) { return sync::read_auth_me_reply(v).has_value(); }, 7s, true));
  const auto* response = std::get_if<ApiResponse>(&result);
  // A failed request is not a reason to stop. The run goes on with the stored user and summary,
  // and the push reports its own error if the network is still down.
  if (!response) return std::nullopt;
  if (!context.manager.is_session_current(run.token)) return std::string(kChangedBeforePushText);
  const auto reply = sync::read_auth_me_reply(response->reply).value();
  // There are two ways to learn that the session is gone: a 401, or a 200 with ok true and
  // authenticated false. Other statuses, such as 500, leave the copy unchanged and let the run
  // continue.
  if (response->status == 401 || (response->status == 200 && reply.ok && !reply.authenticated))
    return expired(context, run.token, kChangedBeforePushText);
  if (response->status == 200 && reply.ok) {
    if (reply.user) run.copy.user = *reply.user;
    if (reply.cloud_summary) run.copy.cloud = *reply.cloud_summary;
  }
  return std::nullopt;
}

}  // namespace

// Writes a run's outcome into the stored session, provided the token still matches. Only the
// cursor, sync time, cloud summary and user are touched, so other members changed meanwhile
// survive. An empty cursor keeps the stored one, which callers use when no deltas were sent or the
// merged shop was not saved.
SessionUpdate store_run_session(const SyncContext& context, const std::string& token, const AccountUser& start_user,
                                const PersistedAccountSession& copy, const std::optional<SyncCursor>& cursor,
                                bool stamp_sync_time) {
  const uint64_t now = context.now_seconds();
  return context.manager.update_session_if_current(token, [&](PersistedAccountSession& stored) {
    if (cursor) stored.sync_cursor = *cursor;
    if (stamp_sync_time) stored.last_sync_at = now;
    stored.cloud = copy.cloud;
    // A profile change stored while the run was out keeps its user.
    if (stored.user == start_user) stored.user = copy.user;
  });
}

// Runs the steps in a fixed order under the run lock and returns a text as soon as one of them
// must stop. The session is checked again after each answer that is acted on here, since a
// sign-out does not wait for the lock holder to finish its request.
SyncRunOutcome run_account_sync(const SyncContext& context) {
  std::lock_guard held(context.manager.sync_run_lock());
  auto session = context.manager.current_session_token(kNotSignedInText);
  if (auto* error = std::get_if<std::string>(&session)) return std::move(*error);
  Run run;
  run.copy = std::move(std::get<PersistedAccountSession>(session));
  run.token = run.copy.session_token;
  run.start_user = run.copy.user;

  if (auto stop = refresh_account(context, run)) return std::move(*stop);
  (void)sync_skins(context, run.token);
  if (context.library_sync) context.library_sync();

  // Read only now, after the account, skin and library steps, so that the push carries progress
  // made while those were running.
  run.shop = sync::read_state(context, StateKind::kShop);
  run.fishing = sync::read_state(context, StateKind::kFishing);
  run.restaurant = sync::read_state(context, StateKind::kRestaurant);
  run.rhythm = sync::read_state(context, StateKind::kRhythm);

  ApiRequest push = sync::sync_request(
      HttpMethod::kPost, "/v1/sync/push", run.token,
      [](const json& v) { return sync::read_sync_push_reply(v).has_value(); }, 7s, true);
  push.body = push_body(context, run);
  auto result = context.client.request(push);
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  if (!context.manager.is_session_current(run.token)) return std::string(kChangedAfterPushText);
  if (response.status == 401) return expired(context, run.token, kChangedAfterPushText);
  // Depends on the reader passed to sync_request having accepted this reply; value() would throw
  // on an empty result.
  const auto reply = sync::read_sync_push_reply(response.reply).value();
  if (response.status > 399 || !reply.ok) return sync::cloud_sync_failed(reply.message);
  if (reply.snapshot)
    if (auto stop = apply_cloud_snapshot(context, run, *reply.snapshot)) return std::move(*stop);
  // Applying the snapshot takes time and writes files, so the session is checked once more before
  // the store, which does its own token check as well.
  if (!context.manager.is_session_current(run.token)) return std::string(kChangedAfterPushText);

  // After a failed shop save the old cursor stays, and the next run counts its deltas from the
  // same base as this one.
  const auto cursor = run.shop_save_failed ? std::nullopt : reply.cursor;
  const SessionUpdate stored = store_run_session(context, run.token, run.start_user, run.copy, cursor);
  if (stored.kind == SessionUpdateKind::kSessionChanged) return std::string(kChangedAfterPushText);
  if (stored.kind == SessionUpdateKind::kFailed) return stored.error;
  // A full sync clears the notice left by an earlier upload or pull, before the update is emitted.
  context.manager.set_last_notice(std::nullopt);
  context.manager.emit_account_updated(context.publisher);
  run.result.status = context.manager.account_get_status();
  return run.result;
}

}  // namespace pawvella
