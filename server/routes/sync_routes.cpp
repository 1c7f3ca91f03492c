// The sync routes: progress push (full sync and preference upload) and the preferences pull.
#include "routes/route_helpers.h"
#include "sync/sync_logic.h"
#include "util/json_strict.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr size_t kNonceMaxBytes = 128;

Reply push_route(Call& call) {
  const Json& body = call.body;
  const auto hash = string_field(body, "device_hash");
  const auto nonce = string_field(body, "sync_nonce");
  const auto force = flag_field(body, "force_preferences");
  const auto cosmetics = flag_field(body, "sync_cosmetics");
  const auto settings = flag_field(body, "sync_settings");
  for (bool bad : {std::holds_alternative<FieldError>(hash), std::holds_alternative<FieldError>(nonce),
                   std::holds_alternative<FieldError>(force), std::holds_alternative<FieldError>(cosmetics),
                   std::holds_alternative<FieldError>(settings)}) {
    if (bad) return refuse(422, kBadRequest);
  }
  const auto& device_hash = std::get<0>(hash);
  const auto& sync_nonce = std::get<0>(nonce);
  if (!device_hash || !is_device_hash(*device_hash)) return refuse(422, kBadRequest);
  if (!sync_nonce || sync_nonce->empty() || sync_nonce->size() > kNonceMaxBytes || !is_valid_utf8(*sync_nonce)) {
    return refuse(422, kBadRequest);
  }
  PushRequest request{body, std::get<bool>(force), std::get<bool>(cosmetics), std::get<bool>(settings)};
  if (request.force_preferences) {
    if (!request.sync_cosmetics && !request.sync_settings) return refuse(422, "没有可上传的内容");
    // A shop that is not an object is backed up as it came; its star totals read as zero.
    if (request.sync_cosmetics && !body.contains("shop")) return refuse(422, kBadRequest);
    if (request.sync_settings && !(body.contains("settings") && body["settings"].is_object())) {
      return refuse(422, kBadRequest);
    }
  }
  const uint64_t now_ms = call.ctx.now_ms();
  const auto reply = call.ctx.store->sync_transaction(
      call.session->account_id, *device_hash, *sync_nonce, now_ms / 1000, [&](const SyncRecord& stored) {
        PushResult result = apply_push(stored, request, now_ms);
        return SyncWrite{std::move(result.record), result.reply.dump(-1, ' ', false, Json::error_handler_t::replace)};
      });
  if (!reply) return refuse(500, kServerFault);
  // The kept reply of a repeated nonce is answered as it was first sent.
  auto parsed = parse_json_strict(*reply);
  if (auto* json = std::get_if<nlohmann::json>(&parsed)) return Reply{200, std::move(*json)};
  return refuse(500, kServerFault);
}

Reply pull_route(Call& call) {
  const auto record = call.ctx.store->sync_record(call.session->account_id);
  if (!record) return refuse(500, kServerFault);
  const PrefBackup& prefs = record->prefs;
  return Reply{200, Json{{"ok", true},
                         {"has_cloud_state", prefs.cosmetics_json.has_value() || prefs.settings_json.has_value()},
                         {"snapshot", preferences_snapshot(prefs)}}};
}

}  // namespace

std::vector<Route> sync_routes() {
  // clang-format off
  return {
    {"POST", "/v1/sync/push", true, BodyKind::kObject, push_route},
    {"POST", "/v1/sync/pull", true, BodyKind::kNone, pull_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
