// Pieces the route bodies share: body fields, the user record, sessions and sign-in codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "http/call.h"

namespace pawvella::server {

// Wrong guesses after which a sign-in code is dead.
inline constexpr uint32_t kCodeAttempts = 5;

// A member that must be a string when present: absent (and null) gives none, another kind an error.
struct FieldError {};
[[nodiscard]] std::variant<std::optional<std::string>, FieldError> string_field(const Json& body, const char* key);
// A member that must be a boolean when present; absent and null read as false.
[[nodiscard]] std::variant<bool, FieldError> flag_field(const Json& body, const char* key);

[[nodiscard]] Json user_json(const Account& account);

// The signed-in device a sign-in names, checked and cleaned.
struct DeviceClaim {
  std::string client_type;
  std::string device_hash;
  std::string device_label;
};
[[nodiscard]] std::variant<DeviceClaim, Reply> read_device(const Json& body);

// Creates a session for the account on the device; the bearer token, or none on a storage failure.
[[nodiscard]] std::optional<std::string> open_session(Call& call, const Account& account, const DeviceClaim& device,
                                                      const std::string& auth_method);

// What a code request ended with: a fresh code sent, or the remaining wait of the live one.
struct CodeSent {
  uint64_t expires_in = 0;
  uint64_t cooldown_seconds = 0;
  std::string dev_code;  // only in development mode, only for a code sent now
};
// Sends a new code to the address unless one was sent within the cooldown; a refusal when the address or
// the client is over its quota or the mail cannot be delivered.
[[nodiscard]] std::variant<CodeSent, Reply> send_code(Call& call, const std::string& email);

// Counts one hit of the key; the 429 refusal, with the seconds left in the window, when it is over the limit.
[[nodiscard]] std::optional<Reply> throttle(Call& call, const std::string& key, const RateLimit& limit);

}  // namespace pawvella::server
