// Password and profile changes of the signed-in user.
#include <chrono>

#include "account/account_cmds.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

// Sends the change and, when the server made it, applies `change` to the stored session, only while
// that session still carries the token the request was made with: a sign-out or another sign-in during
// the request stays as it is.
CommandOutcome change_account(const AccountCommandContext& context, HttpMethod method, const char* path,
                              nlohmann::json body, bool secret, const char* fallback,
                              const std::function<void(PersistedAccountSession&, const ProfileApiResp&)>& change) {
  ApiRequest request;
  request.method = method;
  request.path = path;
  request.body = std::move(body);
  request.timeout = 7s;
  request.reject_duplicate_keys = true;
  request.secret_body = secret;
  request.fits = [](const nlohmann::json& value) { return read_profile_reply(value).has_value(); };
  auto result = account_authed_request(context.client, context.manager, std::move(request), kSignedOutText);
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  auto& response = std::get<AuthedResponse>(result);
  const auto reply = read_profile_reply(response.reply).value();
  if (response.status >= 400 || !reply.ok) return CommandOutcome::error(reply.message.value_or(fallback));

  const auto update = context.manager.update_session_if_current(
      response.session.session_token, [&](PersistedAccountSession& session) { change(session, reply); });
  if (update.kind == SessionUpdateKind::kFailed) return CommandOutcome::error(update.error);
  if (update.kind == SessionUpdateKind::kStored) context.manager.emit_account_updated(context.publisher);
  return CommandOutcome::ok_ordered(account_status_json(context.manager.account_get_status()));
}

}  // namespace

CommandOutcome account_set_password(const AccountCommandContext& context, const std::string& new_password,
                                    const std::optional<std::string>& current_password) {
  nlohmann::json body{{"new_password", new_password}};
  if (current_password && !current_password->empty()) body["current_password"] = *current_password;
  return change_account(context, HttpMethod::kPost, "/v1/auth/set-password", std::move(body), true,
                        kSetPasswordFailedText, [](PersistedAccountSession& session, const ProfileApiResp& reply) {
                          if (reply.user) session.user = *reply.user;
                          else session.user.has_password = true;
                        });
}

CommandOutcome account_update_profile(const AccountCommandContext& context,
                                      const std::optional<std::string>& display_name,
                                      const std::optional<std::string>& avatar_color) {
  nlohmann::json body = nlohmann::json::object();
  if (avatar_color) body["avatar_color"] = std::string(trim_unicode(*avatar_color));
  if (display_name) body["display_name"] = std::string(trim_unicode(*display_name));
  return change_account(context, HttpMethod::kPatch, "/v1/auth/profile", std::move(body), false,
                        kUpdateProfileFailedText, [](PersistedAccountSession& session, const ProfileApiResp& reply) {
                          if (reply.user) session.user = *reply.user;
                        });
}

}  // namespace pawvella
