// The sync routes: progress push (full sync and preference upload) and the preferences pull.
#include "routes/route_helpers.h"
#include "sync/sync_logic.h"
#include "util/log.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr size_t kNonceMaxBytes = 128;
constexpr const char* kOtherDevice = "同步请求与当前登录的设备不符，请重新登录";
// What a push may take while it decides on a stored record of these many bytes: the record as read and
// copied, the shop as a document with the set of its ids, the merged texts and the reply.
constexpr uint64_t kPushCost = 12;
// A pull: the backups as read and the reply made of them.
constexpr uint64_t kPullCost = 4;

// The account's record sizes as last seen here, else as the store has them; none on a storage failure.
std::optional<RecordSize> stored_size(Call& call, const std::string& account_id) {
  if (auto known = call.ctx.record_sizes->find(account_id)) return known;
  const auto summary = call.ctx.store->sync_summary(account_id);
  if (!summary) return std::nullopt;
  const RecordSize size{summary->record_bytes, summary->backup_bytes};
  call.ctx.record_sizes->keep(account_id, size);
  return size;
}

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
  // A push counts for the device the session signed in on, and for no other.
  if (*device_hash != call.session->device_hash) return refuse(403, kOtherDevice);
  // The body moves into the request: a large one is not held twice.
  PushRequest request{std::move(call.body), std::get<bool>(force), std::get<bool>(cosmetics),
                      std::get<bool>(settings)};
  const Json& pushed = request.body;
  if (request.force_preferences) {
    if (!request.sync_cosmetics && !request.sync_settings) return refuse(422, "没有可上传的内容");
    // A shop that is not an object is backed up as it came; its star totals read as zero.
    if (request.sync_cosmetics && !pushed.contains("shop")) return refuse(422, kBadRequest);
    if (request.sync_settings && !(pushed.contains("settings") && pushed["settings"].is_object())) {
      return refuse(422, kBadRequest);
    }
  }
  const uint64_t now_ms = call.ctx.now_ms();
  const ServerConfig& c = call.ctx.config;
  const PushRules rules{c.record_limit, c.stars_per_day, c.keystrokes_per_day, c.push_credit_days};
  const std::string& account = call.session->account_id;
  const auto size = stored_size(call, account);
  if (!size) return refuse(500, kServerFault);
  auto memory = take_work_memory(call, size->records + size->backups, kPushCost);
  if (auto* busy = std::get_if<Reply>(&memory)) return std::move(*busy);
  std::optional<PushRefusal> refusal;
  const auto outcome = call.ctx.store->sync_transaction(
      account, *device_hash, *sync_nonce, now_ms / 1000, [&](const SyncRecord& stored) {
        auto result = apply_push(stored, request, rules, now_ms);
        if (auto* refused = std::get_if<PushRefusal>(&result)) {
          refusal = std::move(*refused);
          return SyncWrite{std::nullopt, {}, false};
        }
        refusal.reset();
        auto& merged = std::get<PushResult>(result);
        return SyncWrite{std::move(merged.record), std::move(merged.kept)};
      });
  if (!outcome) return refuse(500, kServerFault);
  if (refusal && !outcome->replayed) {
    if (!refusal->log.empty()) log_line("sync push of account " + account + " refused: " + refusal->log);
    return refuse(refusal->status, refusal->message.empty() ? kServerFault : refusal->message);
  }
  // A repeated nonce is answered from the record as it stands, in the shape of the first reply. A push that
  // took its shop wrote the shop's text with the totals it replies with.
  call.ctx.record_sizes->keep(account, RecordSize{progress_bytes(outcome->record.progress),
                                                  backup_bytes(outcome->record.prefs)});
  const bool shop_current = !outcome->replayed && request.body.contains("shop") && !request.body["shop"].is_null();
  std::string text = push_reply_text(outcome->record, outcome->kept, shop_current);
  return text_reply(200, std::move(text), std::move(std::get<WorkTicket>(memory)));
}

Reply pull_route(Call& call) {
  const auto size = stored_size(call, call.session->account_id);
  if (!size) return refuse(500, kServerFault);
  auto memory = take_work_memory(call, size->backups, kPullCost);
  if (auto* busy = std::get_if<Reply>(&memory)) return std::move(*busy);
  const auto prefs = call.ctx.store->pref_backup(call.session->account_id);
  if (!prefs) return refuse(500, kServerFault);
  return text_reply(200, pull_reply_text(*prefs), std::move(std::get<WorkTicket>(memory)));
}

}  // namespace

std::vector<Route> sync_routes() {
  // clang-format off
  return {
    {"POST", "/v1/sync/push", true, BodyKind::kSync, push_route, Lane::kRecords},
    {"POST", "/v1/sync/pull", true, BodyKind::kNone, pull_route, Lane::kRecords},
  };
  // clang-format on
}

}  // namespace pawvella::server
