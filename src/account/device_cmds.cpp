// The account's signed-in devices, and signing this one out.
#include <chrono>

#include <sodium.h>

#include "account/account_cmds.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

// A list or removal reply: passed on with the server's keys in the server's order once accepted.
CommandOutcome pass_through(const AccountCommandContext& context, HttpMethod method, const char* path,
                            std::optional<nlohmann::json> body, const char* fallback) {
  ApiRequest request;
  request.method = method;
  request.path = path;
  request.body = std::move(body);
  request.timeout = 7s;
  auto result = account_authed_request(context.client, context.manager, std::move(request), kSignedOutText);
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  const auto& response = std::get<AuthedResponse>(result);
  const auto& reply = response.reply;
  const bool ok = reply.is_object() && reply.contains("ok") && reply.at("ok").is_boolean() && reply.at("ok").get<bool>();
  if (response.status >= 400 || !ok) {
    const bool has_message = reply.is_object() && reply.contains("message") && reply.at("message").is_string();
    return CommandOutcome::error(has_message ? reply.at("message").get<std::string>() : std::string(fallback));
  }
  StrictJsonLimits limits;
  limits.allow_duplicate_keys = true;
  auto ordered = parse_ordered_json_strict(response.text, limits);
  if (auto* value = std::get_if<nlohmann::ordered_json>(&ordered)) return CommandOutcome::ok_ordered(std::move(*value));
  return CommandOutcome::ok(reply);
}

}  // namespace

CommandOutcome account_list_sessions(const AccountCommandContext& context) {
  return pass_through(context, HttpMethod::kGet, "/v1/auth/sessions", std::nullopt, kListSessionsFailedText);
}

CommandOutcome account_revoke_session(const AccountCommandContext& context, const std::optional<std::string>& session_id,
                                      bool revoke_others) {
  nlohmann::json body = revoke_others ? nlohmann::json{{"revoke_others", true}}
                                      : nlohmann::json{{"session_id", session_id.value_or(std::string())}};
  return pass_through(context, HttpMethod::kPost, "/v1/auth/sessions/revoke", std::move(body),
                      kRevokeSessionFailedText);
}

CommandOutcome account_logout(const AccountCommandContext& context) {
  auto copy = context.manager.current_session_token(kSignedOutText);
  if (auto* session = std::get_if<PersistedAccountSession>(&copy)) {
    ApiRequest request;
    request.method = HttpMethod::kPost;
    request.path = "/v1/auth/logout";
    request.session_token = session->session_token;
    request.timeout = 7s;
    (void)context.client.request(request);  // whatever it answers, this device signs out
    sodium_memzero(request.session_token->data(), request.session_token->size());
    sodium_memzero(session->session_token.data(), session->session_token.size());
  }
  // Deletes the session file, also one left over while signed out; a failed delete still signs out.
  (void)context.manager.save_account_session(std::nullopt);
  context.manager.set_last_notice(std::nullopt);
  context.manager.emit_account_updated(context.publisher);
  return CommandOutcome::ok_ordered(account_status_json(context.manager.account_get_status()));
}

}  // namespace pawvella
