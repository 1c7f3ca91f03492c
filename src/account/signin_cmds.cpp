// E-mail code and password sign-in, and the step that finishes both.
#include <chrono>

#include <sodium.h>

#include "account/account_cmds.h"
#include "util/email_text.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

std::string normalized_email(const std::string& email) { return normalize_email_text(email).value_or(std::string()); }

bool accepted(const ApiResponse& response, bool ok) { return response.status <= 399 && ok; }

template <class Record>
ApiRequest sign_in_request(const char* path, nlohmann::json body,
                           std::optional<Record> (*reader)(const nlohmann::json&)) {
  ApiRequest request;
  request.method = HttpMethod::kPost;
  request.path = path;
  request.body = std::move(body);
  request.timeout = 7s;
  request.reject_duplicate_keys = true;
  request.fits = [reader](const nlohmann::json& value) { return reader(value).has_value(); };
  return request;
}

nlohmann::json device_body(const AccountCommandContext& context, const std::string& email) {
  return {{"client_type", kClientType}, {"device_hash", context.device_hash}, {"device_label", kDeviceLabel},
          {"email", email}};
}

struct SignInReply {
  bool accepted = false;
  VerifyCodeApiResp reply;
};

// Sends a body holding a code or a password, wiped once sent; the reply read, or the exchange's text.
std::variant<SignInReply, std::string> send_credentials(const AccountCommandContext& context, const char* path,
                                                        nlohmann::json body) {
  ApiRequest request = sign_in_request(path, std::move(body), &read_verify_code_reply);
  request.secret_body = true;
  auto result = context.client.request(request);
  wipe_json_strings(*request.body);
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  auto reply = read_verify_code_reply(response.reply).value();
  const bool ok = reply.ok;
  return SignInReply{accepted(response, ok), std::move(reply)};
}

bool is_six_digits(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string new_device_text(const VerifyCodeApiResp& reply, const std::string& email) {
  nlohmann::json prompt = nlohmann::json::object();
  prompt["code"] = kNewDeviceCode;
  prompt["cooldownSeconds"] = reply.cooldown_seconds.value_or(60);
  prompt["devCode"] = reply.dev_code ? nlohmann::json(*reply.dev_code) : nlohmann::json(nullptr);
  prompt["email"] = reply.email.value_or(email);
  prompt["message"] = reply.message.value_or(kNewDeviceDefaultMessage);
  return kNewDeviceMarker + prompt.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

CommandOutcome sync_outcome(SyncRunOutcome outcome) {
  if (auto* error = std::get_if<std::string>(&outcome)) return CommandOutcome::error(std::move(*error));
  return CommandOutcome::ok_ordered(sync_run_result_json(std::get<SyncRunResult>(outcome)));
}

CommandOutcome account_send_otp(const AccountCommandContext& context, const std::string& email) {
  const std::string normalized = normalized_email(email);
  if (normalized.size() < 5 || normalized.find('@') == std::string::npos)
    return CommandOutcome::error(kInvalidEmailText);
  auto result = context.client.request(
      sign_in_request("/v1/auth/send-code", nlohmann::json{{"email", normalized}}, &read_send_code_reply));
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(std::move(*error));
  const auto& response = std::get<ApiResponse>(result);
  const auto reply = read_send_code_reply(response.reply).value();
  if (!accepted(response, reply.ok)) return CommandOutcome::error(reply.message.value_or(kSendCodeFailedText));
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["email"] = reply.email.value_or(normalized);
  out["expiresIn"] = reply.expires_in.value_or(600);
  out["cooldownSeconds"] = reply.cooldown_seconds.value_or(60);
  if (reply.dev_code) out["devCode"] = *reply.dev_code;
  return CommandOutcome::ok_ordered(std::move(out));
}

CommandOutcome account_verify_otp(const AccountCommandContext& context, const std::string& email,
                                  const std::string& code) {
  const std::string normalized = normalized_email(email);
  const std::string_view trimmed = trim_unicode(code);
  if (!is_six_digits(trimmed)) return CommandOutcome::error(kInvalidCodeText);
  nlohmann::json body = device_body(context, normalized);
  body["code"] = std::string(trimmed);
  auto sent = send_credentials(context, "/v1/auth/verify-code", std::move(body));
  if (auto* error = std::get_if<std::string>(&sent)) return CommandOutcome::error(std::move(*error));
  auto& [accepted, reply] = std::get<SignInReply>(sent);
  if (!accepted) return CommandOutcome::error(reply.message.value_or(kVerifyCodeFailedText));
  return sync_outcome(complete_login(context, std::move(reply)));
}

CommandOutcome account_login_password(const AccountCommandContext& context, const std::string& email,
                                      const std::string& password) {
  const std::string normalized = normalized_email(email);
  if (normalized.empty() || password.empty()) return CommandOutcome::error(kMissingCredentialsText);
  nlohmann::json body = device_body(context, normalized);
  body["password"] = password;
  auto sent = send_credentials(context, "/v1/auth/login-password", std::move(body));
  if (auto* error = std::get_if<std::string>(&sent)) return CommandOutcome::error(std::move(*error));
  auto& [accepted, reply] = std::get<SignInReply>(sent);
  if (accepted) return sync_outcome(complete_login(context, std::move(reply)));
  if (reply.code && *reply.code == kNewDeviceCode) return CommandOutcome::error(new_device_text(reply, normalized));
  return CommandOutcome::error(reply.message.value_or(kPasswordRefusedText));
}

SyncRunOutcome complete_login(const AccountCommandContext& context, VerifyCodeApiResp reply) {
  if (!reply.session_token || reply.session_token->empty()) return std::string(kNoTokenText);
  if (!reply.user) return std::string(kNoUserText);

  auto previous = context.manager.current_session_token({});
  PersistedAccountSession session;
  session.session_token = std::move(*reply.session_token);
  session.user = std::move(*reply.user);
  if (auto* earlier = std::get_if<PersistedAccountSession>(&previous); earlier && earlier->user.id == session.user.id) {
    session.sync_cursor = earlier->sync_cursor;
    session.cloud = earlier->cloud;
  }
  if (auto* earlier = std::get_if<PersistedAccountSession>(&previous))
    sodium_memzero(earlier->session_token.data(), earlier->session_token.size());
  auto error = context.manager.save_account_session(std::move(session));
  if (error) return std::move(*error);

  context.manager.set_last_notice(std::nullopt);
  context.manager.emit_account_updated(context.publisher);

  SyncRunOutcome outcome = context.run_sync();
  auto* result = std::get_if<SyncRunResult>(&outcome);
  if (!result) return outcome;
  if (!result->notice && (result->status.cloud.has_cosmetics || result->status.cloud.has_settings)) {
    context.manager.set_last_notice(std::string(kLoginNotice));
    result->notice = kLoginNotice;
    result->status = context.manager.account_get_status();
    context.manager.emit_account_updated(context.publisher);
  }
  return outcome;
}

}  // namespace pawvella
