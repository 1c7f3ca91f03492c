// Pieces the route bodies share: body fields, the user record, sessions and sign-in codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "http/call.h"

namespace pawvella::server {

// The longest display name, in characters.
inline constexpr size_t kDisplayNameChars = 24;

// Wrong guesses after which a sign-in code is dead.
inline constexpr uint32_t kCodeAttempts = 5;

// A member that must be a string when present: absent (and null) gives none, another kind an error.
struct FieldError {};
[[nodiscard]] std::variant<std::optional<std::string>, FieldError> string_field(const Json& body, const char* key);
// A member that must be a boolean when present; absent and null read as false.
[[nodiscard]] std::variant<bool, FieldError> flag_field(const Json& body, const char* key);

// The user record the account's owner reads: a display name never chosen reads as the e-mail's local part.
[[nodiscard]] Json user_json(const Account& account);

// The name every other player sees of an account that never named itself; no part of its e-mail shows.
inline constexpr const char* kNeutralName = "帕维铲屎官";
// The name others see: the chosen one, else the neutral name, followed by the short id where rows of many
// players must be told apart.
[[nodiscard]] std::string public_name(const std::string& chosen, const std::string& short_uid, bool tell_apart);
// The name the owner sees: the chosen one, else the e-mail's local part, else the neutral name.
[[nodiscard]] std::string own_name(const Account& account);

// The signed-in device a sign-in names, checked and cleaned.
struct DeviceClaim {
  std::string client_type;
  std::string device_hash;
  std::string device_label;
};
[[nodiscard]] std::variant<DeviceClaim, Reply> read_device(const Json& body);

// Creates a session for the account on the device with the bearer token given (a new random one when
// empty); the token, or none on a storage failure.
[[nodiscard]] std::optional<std::string> open_session(Call& call, const Account& account, const DeviceClaim& device,
                                                      const std::string& auth_method, std::string token = {});

// What a code request ended with: a fresh code sent, or the remaining wait of the live one.
struct CodeSent {
  uint64_t expires_in = 0;
  uint64_t cooldown_seconds = 0;
  std::string dev_code;  // only in development mode, only for a code sent now
};
// Sends a new code to the address unless one was sent within the cooldown; a refusal when the address or
// the client is over its quota or the mail cannot be delivered.
[[nodiscard]] std::variant<CodeSent, Reply> send_code(Call& call, const std::string& email);

// The 429 refusal of a request past its limit at `now`, with the seconds left in the window.
[[nodiscard]] Reply limit_refusal(const RateLimit& limit, uint64_t now);
// Counts one hit of the key; the 429 refusal, with the seconds left in the window, when it is over the limit.
[[nodiscard]] std::optional<Reply> throttle(Call& call, const std::string& key, const RateLimit& limit);
// The caller's share of a limit per client address (IPv6 addresses by their /64): `kind` + ":" + group.
[[nodiscard]] std::optional<Reply> throttle_client(Call& call, const std::string& kind, const RateLimit& limit);
// A sign-in limit of an e-mail address: each client address has `limit` of its own, and the address takes
// no more than the configured number of such shares in all, so failures elsewhere do not lock its owner out.
[[nodiscard]] std::optional<Reply> throttle_sign_in(Call& call, const std::string& kind, const std::string& email,
                                                    const RateLimit& limit);
// The wrong guesses a sign-in code takes: from each client address, and in all.
[[nodiscard]] GuessLimits code_guess_limits(const ServerConfig& config);

// Work memory for a request that reads `stored_bytes` of records and replies with them: `factor` times
// that, plus a little; the 503 refusal when it is not free in time.
using WorkTicket = std::shared_ptr<MemoryBudget::Ticket>;
[[nodiscard]] std::variant<WorkTicket, Reply> take_work_memory(Call& call, uint64_t stored_bytes, uint64_t factor);
// A reply whose text is `text`, keeping of the ticket only what the text takes until it is sent.
[[nodiscard]] Reply text_reply(int status, std::string text, WorkTicket ticket);
// Gives the allocator's free pages back to the system after work that took many of them.
void release_free_memory();

}  // namespace pawvella::server
