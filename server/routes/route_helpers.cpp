// Shared route pieces: field readers, the user record, session creation and the sign-in code sender.
#include "routes/route_helpers.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "crypto.h"
#include "http/client_address.h"
#include "skins/package_codec.h"
#include "util/log.h"
#include "validate.h"

namespace pawvella::server {

namespace {

// Longer labels are cut to this, not refused.
constexpr size_t kDeviceLabelChars = 64;
// A request waits this long for its share of work memory before it is turned away.
constexpr auto kWorkMemoryWait = std::chrono::seconds(25);
// Added to every claim on work memory, so that one for 0 stored bytes still counts.
constexpr uint64_t kWorkBaseBytes = 64 * 1024;

}  // namespace

// Three outcomes: no value for a missing key or null, the text for a string (an empty one
// included), and FieldError for any other type.
std::variant<std::optional<std::string>, FieldError> string_field(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return FieldError{};
  return std::optional<std::string>(it->get<std::string>());
}

// Missing and null read as false; a number or text is an error and is not converted.
std::variant<bool, FieldError> flag_field(const Json& body, const char* key) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return false;
  if (!it->is_boolean()) return FieldError{};
  return it->get<bool>();
}

// With tell_apart set, people without a chosen name differ by their short uid: the neutral name,
// "#" and the uid.
std::string public_name(const std::string& chosen, const std::string& short_uid, bool tell_apart) {
  if (!chosen.empty()) return chosen;
  return tell_apart && !short_uid.empty() ? std::string(kNeutralName) + "#" + short_uid : kNeutralName;
}

// Never empty: the chosen name, else the cleaned and cut part of the e-mail before the "@", else
// the neutral name. The fallback shows part of the address, which public_name never does, so use
// that one for names others see.
std::string own_name(const Account& a) {
  if (!a.display_name.empty()) return a.display_name;
  const std::string local = cut_chars(clean_label(a.email.substr(0, a.email.find('@'))), kDisplayNameChars);
  return local.empty() ? kNeutralName : local;
}

// Holds the full e-mail, so it is meant for the account itself. The password hash is reduced to
// whether there is one.
Json user_json(const Account& a) {
  return Json{{"id", a.id},
              {"short_uid", a.short_uid},
              {"email", a.email},
              {"display_name", own_name(a)},
              {"avatar_color", a.avatar_color},
              {"has_password", a.password_hash.has_value()},
              {"created_at", a.created_at}};
}

std::variant<DeviceClaim, Reply> read_device(const Json& body) {
  const auto type = string_field(body, "client_type");
  const auto hash = string_field(body, "device_hash");
  const auto label = string_field(body, "device_label");
  // Must come before the reads below, as std::get<0> throws when the variant holds a FieldError.
  if (std::holds_alternative<FieldError>(type) || std::holds_alternative<FieldError>(hash) ||
      std::holds_alternative<FieldError>(label)) {
    return refuse(422, kBadRequest);
  }
  DeviceClaim d;
  d.client_type = std::get<0>(type).value_or("desktop");
  // A hash that was not sent becomes empty text and is left for is_device_hash to judge.
  d.device_hash = std::get<0>(hash).value_or("");
  if (!is_client_type(d.client_type) || !is_device_hash(d.device_hash)) return refuse(422, kBadRequest);
  // Left empty when none was sent: the account panel then names the session by its client type.
  d.device_label = cut_chars(clean_label(std::get<0>(label).value_or("")), kDeviceLabelChars);
  return d;
}

// Records the device, then the session, and returns the token in clear; none when either write
// fails. The session row holds only the token's hash, so this return value is the one chance to
// hand the token to the client.
std::optional<std::string> open_session(Call& call, const Account& account, const DeviceClaim& device,
                                        const std::string& auth_method, std::string token) {
  const uint64_t now = call.now_s();
  if (!call.ctx.store->add_known_device(account.id, device.device_hash, device.device_label, now)) return std::nullopt;
  // A caller may bring its own token; an empty one asks for a fresh random token.
  if (token.empty()) token = random_token();
  Session s;
  s.session_id = random_id();
  s.account_id = account.id;
  s.token_hash = packages::sha256_hex(token);
  s.client_type = device.client_type;
  s.device_label = device.device_label;
  s.device_hash = device.device_hash;
  s.auth_method = auth_method;
  s.created_at = now;
  s.last_seen_at = now;
  // Only a sign-in by mailed code counts as verified at this moment; other methods store 0.
  s.otp_verified_at = auth_method == "code" ? now : 0;
  // Only desktop sessions carry the configured limit; other client types pass 0.
  const uint64_t limit = device.client_type == "desktop" ? call.ctx.config.desktop_limit : 0;
  if (!call.ctx.store->insert_session(s, limit)) return std::nullopt;
  return token;
}

// Windows start at multiples of their length in Unix time, so the wait runs to the next multiple:
// at now = 1000 with a window of 300, 300 - 100 = 200 seconds. The window must not be 0.
Reply limit_refusal(const RateLimit& limit, uint64_t now) {
  Reply r = refuse(429, "操作过于频繁，请稍后再试");
  r.body["cooldown_seconds"] = limit.window - now % limit.window;
  r.retry_after = limit.window - now % limit.window;
  return r;
}

// Counts this request against the key. None means it may go on; otherwise the reply is ready to
// return.
std::optional<Reply> throttle(Call& call, const std::string& key, const RateLimit& limit) {
  const uint64_t now = call.now_s();
  if (call.ctx.store->rate_hit(key, now, limit.window, limit.limit)) return std::nullopt;
  return limit_refusal(limit, now);
}

std::optional<Reply> throttle_client(Call& call, const std::string& kind, const RateLimit& limit) {
  return throttle(call, kind + ":" + address_group(call.remote), limit);
}

// Two counters: one for the e-mail from this address group, then one for the e-mail from
// everywhere. With a limit of 5 and 4 sign-in addresses they allow 5 and 20. A request refused by
// the first never reaches the second, so one address group cannot go on using up the total.
std::optional<Reply> throttle_sign_in(Call& call, const std::string& kind, const std::string& email,
                                      const RateLimit& limit) {
  if (auto refusal = throttle(call, kind + ":" + email + "|" + address_group(call.remote), limit)) return refusal;
  const uint64_t shares = call.ctx.config.sign_in_addresses;
  // Stops at UINT64_MAX, as a product that wrapped round would give a tiny limit. The division
  // needs sign_in_addresses above 0.
  const RateLimit ceiling{limit.limit > UINT64_MAX / shares ? UINT64_MAX : limit.limit * shares, limit.window};
  return throttle(call, kind + ":" + email, ceiling);
}

// The same split for guesses at a code: kCodeAttempts for one guesser, and that times the sign-in
// addresses in all. The product is made in 64 bits and capped before it is narrowed to 32.
GuessLimits code_guess_limits(const ServerConfig& config) {
  const uint64_t in_all = std::min<uint64_t>(uint64_t{kCodeAttempts} * config.sign_in_addresses, UINT32_MAX);
  return GuessLimits{kCodeAttempts, static_cast<uint32_t>(in_all)};
}

std::variant<CodeSent, Reply> send_code(Call& call, const std::string& email) {
  const ServerConfig& c = call.ctx.config;
  Store& store = *call.ctx.store;
  const uint64_t now = call.now_s();
  // A retry within the cooldown (the client tries a second address after a time-out) is answered, not refused.
  if (const auto live = store.latest_code(email); live && !live->used_at && live->expires_at > now &&
                                                  live->attempts < code_guess_limits(c).in_all &&
                                                  now - live->sent_at < c.code_cooldown) {
    // Comes before the throttles, so a retry costs no hit and sends no second mail. With a
    // cooldown of 60 and a code sent 20 seconds ago, 40 seconds remain.
    return CodeSent{live->expires_at - now, c.code_cooldown - (now - live->sent_at), {}};
  }
  // The address is checked first, so a client over its own limit does not use up the e-mail's
  // allowance.
  if (auto refusal = throttle_client(call, "code-ip", c.codes_per_ip)) return *refusal;
  if (auto refusal = throttle_sign_in(call, "code-email", email, c.codes_per_email)) return *refusal;
  const std::string code = random_code();
  EmailCode row;
  row.email = email;
  // Only a hash bound to the e-mail and the pepper is stored, never the code.
  row.code_hash = code_hash(call.ctx.pepper, email, code);
  row.expires_at = now + c.code_ttl;
  row.sent_at = now;
  // Stored before mailing, so a code that arrives always has its row to be checked against.
  const auto id = store.insert_code(row);
  if (!id) return refuse(500, kServerFault);
  if (const std::string error = call.ctx.mailer->send_code(email, code, c.code_ttl); !error.empty()) {
    // An undelivered code must not hold back the next request.
    (void)store.delete_code(*id);
    log_line("sign-in mail not delivered: " + error);
    return refuse(502, "验证码邮件发送失败，请稍后重试");
  }
  // The code itself goes back to the caller only in dev mode; otherwise that field is empty.
  return CodeSent{c.code_ttl, c.code_cooldown, c.dev_mode ? code : std::string()};
}

std::variant<WorkTicket, Reply> take_work_memory(Call& call, uint64_t stored_bytes, uint64_t factor) {
  // Asks for stored_bytes * factor plus the base: 1000 bytes with factor 2 make 67536. A sum that
  // would overflow becomes the largest number and not a small one. The factor must not be 0.
  const uint64_t bytes = stored_bytes > (UINT64_MAX - kWorkBaseBytes) / factor ? UINT64_MAX : stored_bytes * factor + kWorkBaseBytes;
  auto ticket = call.ctx.work_memory->take(static_cast<size_t>(std::min<uint64_t>(bytes, SIZE_MAX)),
                                           std::chrono::duration_cast<std::chrono::milliseconds>(kWorkMemoryWait),
                                           address_group(call.remote));
  // No share came free within the wait, so the client is told to try again after a second.
  if (!ticket) {
    Reply busy = refuse(503, kServerFault);
    busy.retry_after = 1;
    return busy;
  }
  return ticket;
}

Reply text_reply(int status, std::string text, WorkTicket ticket) {
  // Reads the size before the text is moved into the reply, after which it could no longer be
  // relied on. The ticket must not be null.
  ticket->shrink_to(text.size());
  Reply reply{status, Json(nullptr), 0, std::move(text), std::move(ticket)};
  return reply;
}

// Hands free heap memory back to the system through glibc's malloc_trim. exchange returns the old
// value, so a call that finds a trim running leaves at once without waiting.
void release_free_memory() {
  // One thread at a time: the others' work is given back by the trim already running.
  static std::atomic<bool> trimming{false};
  if (trimming.exchange(true)) return;
  malloc_trim(0);
  // Without this reset no later call would trim again.
  trimming = false;
}

}  // namespace pawvella::server
