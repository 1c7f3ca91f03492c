// The account routes: sign-in by e-mail code or password, password and profile changes, sessions.
#include <optional>

#include "crypto.h"
#include "http/client_address.h"
#include "password_workers.h"
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "sync/sync_logic.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr const char* kBadEmail = "请输入有效的邮箱地址";
constexpr const char* kWrongCode = "验证码不正确或已过期";
constexpr const char* kBadLogin = "邮箱或密码不正确";
constexpr const char* kWrongPassword = "当前密码不正确";
constexpr const char* kDefaultAvatar = "#c97b3e";
constexpr uint64_t kRedeemAgainSeconds = 60;
constexpr uint64_t kResetWindowSeconds = 600;
// Counting a stored record: the record as read and each of its parts as a document.
constexpr uint64_t kCountCost = 8;

std::optional<std::string> body_email(const Json& body) {
  const auto field = string_field(body, "email");
  if (std::holds_alternative<FieldError>(field) || !std::get<0>(field)) return std::nullopt;
  return normalize_email(*std::get<0>(field));
}

// Whether the password matches; none when it could not be checked.
std::optional<bool> password_matches(ServerContext& ctx, const std::string& stored, const std::string& password) {
  return ctx.passwords->verify(stored, password);
}

std::optional<Account> find_or_create_account(Call& call, const std::string& email) {
  Store& store = *call.ctx.store;
  if (auto found = store.account_by_email(email)) return found;
  Account a;
  a.email = email;
  // No name until the user gives one: the owner reads the e-mail's local part in its place (user_json),
  // everyone else the neutral name.
  a.avatar_color = kDefaultAvatar;
  a.created_at = call.now_s();
  for (int attempt = 0; attempt < 8; ++attempt) {
    a.id = random_id();
    a.short_uid = random_digits(8);
    if (store.create_account(a)) return a;
    // Another sign-in may have created it at the same moment.
    if (auto found = store.account_by_email(email)) return found;
  }
  return std::nullopt;
}

Reply signed_in_reply(const std::string& token, const Account& account) {
  return Reply{200, Json{{"ok", true}, {"session_token", token}, {"user", user_json(account)}}};
}

Reply send_code_route(Call& call) {
  const auto email = body_email(call.body);
  if (!email) return refuse(422, kBadEmail);
  auto sent = send_code(call, *email);
  if (auto* refusal = std::get_if<Reply>(&sent)) return *refusal;
  const auto& s = std::get<CodeSent>(sent);
  Json body{{"ok", true}, {"email", *email}, {"expires_in", s.expires_in}, {"cooldown_seconds", s.cooldown_seconds}};
  if (!s.dev_code.empty()) body["dev_code"] = s.dev_code;
  return Reply{200, body};
}

Reply verify_code_route(Call& call) {
  const auto email = body_email(call.body);
  if (!email) return refuse(422, kBadEmail);
  const auto code = string_field(call.body, "code");
  if (std::holds_alternative<FieldError>(code) || !std::get<0>(code) || !is_sign_in_code(*std::get<0>(code))) {
    return refuse(400, kWrongCode);
  }
  auto device = read_device(call.body);
  if (auto* refusal = std::get_if<Reply>(&device)) return *refusal;
  const auto& claim = std::get<DeviceClaim>(device);
  const ServerConfig& c = call.ctx.config;
  if (auto refusal = throttle_client(call, "verify-ip", c.verifies_per_ip)) return *refusal;
  // The check, the miss count and the claim are one transaction: parallel guesses cannot pass the limits
  // and two devices cannot both claim one code. Misses count per client address, so guesses from elsewhere
  // do not end the owner's code. A used code is accepted again only from the same device shortly after,
  // as a resent request.
  const std::string guess = code_hash(call.ctx.pepper, *email, *std::get<0>(code));
  const CodeCheck check = call.ctx.store->redeem_code(*email, guess, call.now_s(), claim.device_hash,
                                                      address_group(call.remote), code_guess_limits(c),
                                                      kRedeemAgainSeconds);
  if (check == CodeCheck::kRefused) return refuse(400, kWrongCode);
  if (check == CodeCheck::kFailed) return refuse(500, kServerFault);
  const auto account = find_or_create_account(call, *email);
  if (!account) return refuse(500, kServerFault);
  // The token follows from the code and the device, so a resent request is answered with the session the
  // first one opened, and opens no second one; once that session has ended, it opens nothing.
  const std::string token = code_session_token(call.ctx.pepper, guess, claim.device_hash, claim.client_type);
  if (check == CodeCheck::kResent) {
    const auto session = call.ctx.store->session_by_token_hash(packages::sha256_hex(token));
    if (!session || session->account_id != account->id) return refuse(400, kWrongCode);
    return signed_in_reply(token, *account);
  }
  if (!open_session(call, *account, claim, "code", token)) return refuse(500, kServerFault);
  return signed_in_reply(token, *account);
}

Reply login_password_route(Call& call) {
  const auto email = body_email(call.body);
  const auto password = string_field(call.body, "password");
  if (std::holds_alternative<FieldError>(password)) return refuse(422, kBadRequest);
  auto device = read_device(call.body);
  if (auto* refusal = std::get_if<Reply>(&device)) return *refusal;
  const auto& claim = std::get<DeviceClaim>(device);
  if (!email || !std::get<0>(password) || std::get<0>(password)->empty()) return refuse(401, kBadLogin);
  const ServerConfig& c = call.ctx.config;
  if (auto refusal = throttle_client(call, "login-ip", c.logins_per_ip)) return *refusal;
  if (auto refusal = throttle_sign_in(call, "login-email", *email, c.logins_per_email)) return *refusal;
  const auto account = call.ctx.store->account_by_email(*email);
  const bool has_password = account && account->password_hash;
  const std::string& stored = has_password ? *account->password_hash : call.ctx.dummy_password_hash;
  // Unknown address, no password and a wrong password are one refusal, after the same work.
  const auto matches = password_matches(call.ctx, stored, *std::get<0>(password));
  if (!matches) return refuse(500, kServerFault);
  if (!*matches || !has_password) return refuse(401, kBadLogin);
  if (!call.ctx.store->is_known_device(account->id, claim.device_hash)) {
    auto sent = send_code(call, *email);
    if (auto* refusal = std::get_if<Reply>(&sent)) return *refusal;
    const auto& s = std::get<CodeSent>(sent);
    Json body{{"ok", false},
              {"code", "NEW_DEVICE_OTP_REQUIRED"},
              {"email", *email},
              {"cooldown_seconds", s.cooldown_seconds},
              {"message", "检测到新设备登录，已向邮箱发送 6 位安全验证码"}};
    if (!s.dev_code.empty()) body["dev_code"] = s.dev_code;
    return Reply{403, body};
  }
  const auto token = open_session(call, *account, claim, "password");
  if (!token) return refuse(500, kServerFault);
  return signed_in_reply(*token, *account);
}

Reply set_password_route(Call& call) {
  const auto fresh = string_field(call.body, "new_password");
  const auto current = string_field(call.body, "current_password");
  if (std::holds_alternative<FieldError>(fresh) || std::holds_alternative<FieldError>(current)) {
    return refuse(422, kBadRequest);
  }
  const auto& password = std::get<0>(fresh);
  if (!password || !is_valid_utf8(*password) || count_chars(*password) < 8 || count_chars(*password) > 72) {
    return refuse(422, "密码长度需在 8–72 位之间");
  }
  auto account = call.ctx.store->account_by_id(call.session->account_id);
  if (!account) return refuse(401, kSessionExpired);
  if (account->password_hash) {
    const auto& typed = std::get<0>(current);
    if (typed && !typed->empty()) {
      if (auto refusal = throttle_sign_in(call, "login-email", account->email, call.ctx.config.logins_per_email)) {
        return *refusal;
      }
      const auto matches = password_matches(call.ctx, *account->password_hash, *typed);
      if (!matches) return refuse(500, kServerFault);
      if (!*matches) {
        // A change resent after its reply was lost finds the new password already set: it succeeded.
        const auto already = password_matches(call.ctx, *account->password_hash, *password);
        if (!already) return refuse(500, kServerFault);
        if (!*already) return refuse(403, kWrongPassword);
        return Reply{200, Json{{"ok", true}, {"user", user_json(*account)}}};
      }
    } else {
      // The forgotten-password reset: a session just opened with an e-mail code may set a new one.
      const Session& s = *call.session;
      const bool fresh_code = s.auth_method == "code" && call.now_s() - s.otp_verified_at < kResetWindowSeconds;
      if (!fresh_code) return refuse(403, kWrongPassword);
    }
  }
  const auto hash = call.ctx.passwords->hash(*password);
  if (!hash || !call.ctx.store->set_password_hash(account->id, *hash)) return refuse(500, kServerFault);
  account->password_hash = *hash;
  return Reply{200, Json{{"ok", true}, {"user", user_json(*account)}}};
}

Reply profile_route(Call& call) {
  const auto name = string_field(call.body, "display_name");
  const auto avatar = string_field(call.body, "avatar_color");
  if (std::holds_alternative<FieldError>(name) || std::holds_alternative<FieldError>(avatar)) {
    return refuse(422, kBadRequest);
  }
  auto account = call.ctx.store->account_by_id(call.session->account_id);
  if (!account) return refuse(401, kSessionExpired);
  if (const auto& text = std::get<0>(name)) {
    if (!is_valid_utf8(*text)) return refuse(422, "昵称不能为空");
    if (has_invisible_marks(*text)) return refuse(422, "昵称不能包含不可见字符");
    const std::string cleaned = clean_label(*text);
    if (cleaned.empty()) return refuse(422, "昵称不能为空");
    if (count_chars(cleaned) > kDisplayNameChars) return refuse(422, "昵称最多 24 个字");
    account->display_name = cleaned;
  }
  if (const auto& text = std::get<0>(avatar)) {
    const auto color = normalize_avatar_color(trim_white(*text));
    if (!color) return refuse(422, "头像颜色格式不正确");
    account->avatar_color = *color;
  }
  if (!call.ctx.store->update_profile(account->id, account->display_name, account->avatar_color)) {
    return refuse(500, kServerFault);
  }
  return Reply{200, Json{{"ok", true}, {"user", user_json(*account)}}};
}

Reply sessions_route(Call& call) {
  Json list = Json::array();
  uint64_t desktop = 0;
  for (const Session& s : call.ctx.store->account_sessions(call.session->account_id)) {
    desktop += s.client_type == "desktop";
    list.push_back(Json{{"session_id", s.session_id},
                        {"device_label", s.device_label},
                        {"client_type", s.client_type},
                        {"last_seen_at", s.last_seen_at},
                        {"created_at", s.created_at},
                        {"is_current", s.session_id == call.session->session_id}});
  }
  return Reply{200, Json{{"ok", true},
                         {"desktop_active", desktop},
                         {"desktop_limit", call.ctx.config.desktop_limit},
                         {"sessions", std::move(list)}}};
}

Reply revoke_route(Call& call) {
  const auto others = flag_field(call.body, "revoke_others");
  const auto id = string_field(call.body, "session_id");
  if (std::holds_alternative<FieldError>(others) || std::holds_alternative<FieldError>(id)) {
    return refuse(400, kBadRequest);
  }
  const bool all_others = std::get<bool>(others);
  const auto& session_id = std::get<0>(id);
  if (all_others == session_id.has_value()) return refuse(400, kBadRequest);
  Store& store = *call.ctx.store;
  const Session& me = *call.session;
  if (all_others) {
    if (!store.revoke_other_sessions(me.account_id, me.session_id)) return refuse(500, kServerFault);
    return Reply{200, Json{{"ok", true}}};
  }
  if (*session_id == me.session_id) return refuse(400, "请使用退出登录");
  // Scoped to the caller's account: another account's session reads as missing.
  if (!store.revoke_session(me.account_id, *session_id)) return refuse(404, "设备不存在或已下线");
  return Reply{200, Json{{"ok", true}}};
}

Reply logout_route(Call& call) {
  // Idempotent: a token that is already gone signs out just as well.
  if (!call.token_hash.empty()) {
    if (const auto s = call.ctx.store->session_by_token_hash(call.token_hash)) {
      if (!call.ctx.store->delete_session(s->session_id)) return refuse(500, kServerFault);
    }
  }
  return Reply{200, Json{{"ok", true}}};
}

Reply me_route(Call& call) {
  const auto account = call.ctx.store->account_by_id(call.session->account_id);
  if (!account) return Reply{401, Json{{"ok", false}, {"authenticated", false}, {"message", kSessionExpired}}};
  auto summary = call.ctx.store->sync_summary(call.session->account_id);
  if (!summary) return refuse(500, kServerFault);
  if (!summary->counts) {
    // A record stored before its counts were kept: counted from the record, within work memory, until the
    // next push keeps them.
    auto memory = take_work_memory(call, summary->record_bytes, kCountCost);
    if (auto* busy = std::get_if<Reply>(&memory)) return std::move(*busy);
    const auto record = call.ctx.store->sync_record(call.session->account_id);
    if (!record) return refuse(500, kServerFault);
    summary->counts = count_records(record->progress);
  }
  return Reply{200, Json{{"ok", true},
                         {"authenticated", true},
                         {"user", user_json(*account)},
                         {"cloud_summary", cloud_summary(*summary)}}};
}

}  // namespace

std::vector<Route> auth_routes() {
  // clang-format off
  return {
    {"POST", "/v1/auth/send-code", false, BodyKind::kSmall, send_code_route},
    {"POST", "/v1/auth/verify-code", false, BodyKind::kSmall, verify_code_route},
    {"POST", "/v1/auth/login-password", false, BodyKind::kSmall, login_password_route, Lane::kPassword},
    {"POST", "/v1/auth/set-password", true, BodyKind::kSmall, set_password_route, Lane::kPassword},
    {"PATCH", "/v1/auth/profile", true, BodyKind::kSmall, profile_route},
    {"GET", "/v1/auth/sessions", true, BodyKind::kNone, sessions_route},
    {"POST", "/v1/auth/sessions/revoke", true, BodyKind::kSmall, revoke_route},
    {"POST", "/v1/auth/logout", false, BodyKind::kNone, logout_route},
    {"GET", "/v1/auth/me", true, BodyKind::kNone, me_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
