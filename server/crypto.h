// Secrets of the server: random tokens and codes, their stored hashes, password hashing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pawvella::server {

// Starts libsodium; false when it cannot.
[[nodiscard]] bool init_crypto();

// 32 random bytes, URL-safe Base64 without padding (43 characters).
[[nodiscard]] std::string random_token();
// 16 random bytes as lower-case hex.
[[nodiscard]] std::string random_id();
// Six decimal digits, uniformly drawn.
[[nodiscard]] std::string random_code();
[[nodiscard]] std::string random_digits(size_t count);

// BLAKE2b-256 of the code, keyed with the pepper; hex.
[[nodiscard]] std::string code_hash(std::string_view pepper, std::string_view email, std::string_view code);
// A session token that only the server can work out again from a claimed code: BLAKE2b-256 of the code's
// hash, the device and the client type, keyed with the pepper; URL-safe Base64 like random_token().
[[nodiscard]] std::string code_session_token(std::string_view pepper, std::string_view code_hash,
                                             std::string_view device_hash, std::string_view client_type);
// Equal length and equal bytes, compared in constant time.
[[nodiscard]] bool equal_secret(std::string_view a, std::string_view b);

// Argon2id with the interactive limits; none when memory runs out.
[[nodiscard]] std::optional<std::string> hash_password(std::string_view password);
[[nodiscard]] bool verify_password(std::string_view stored, std::string_view password);

}  // namespace pawvella::server
