// Thin wrappers over libsodium.
#include "crypto.h"

#include <sodium.h>

#include <array>
#include <initializer_list>

namespace pawvella::server {

namespace {

// ENCODED_LEN counts the terminating zero, so 32 bytes need a buffer of 44 and the cut at the
// first zero leaves 43 characters.
std::string to_base64url(const unsigned char* bytes, size_t size) {
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

// BLAKE2b-256 of the parts, each followed by a zero byte, keyed with the pepper (folded first, so any
// pepper length works).
std::array<unsigned char, 32> keyed_digest(std::string_view pepper, std::initializer_list<std::string_view> parts) {
  std::array<unsigned char, 32> digest{};
  std::array<unsigned char, crypto_generichash_KEYBYTES_MAX> key{};
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(pepper.data()), pepper.size(),
                     nullptr, 0);
  crypto_generichash_state state;
  crypto_generichash_init(&state, key.data(), key.size(), digest.size());
  // The zero byte after each part keeps the boundaries in the hash: "ab","c" and "a","bc" would
  // otherwise feed the same bytes. This holds for parts that contain no zero byte themselves.
  const unsigned char separator = 0;
  for (std::string_view part : parts) {
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    crypto_generichash_update(&state, &separator, 1);
  }
  crypto_generichash_final(&state, digest.data(), digest.size());
  // A plain memset of a local about to go out of scope may be optimized away; sodium_memzero is
  // not.
  sodium_memzero(key.data(), key.size());
  return digest;
}

std::string to_hex(const unsigned char* bytes, size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

// sodium_init() returns 1 when the library is already running, so a repeated call still succeeds.
bool init_crypto() { return sodium_init() >= 0; }

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::string out = to_base64url(bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return out;
}

std::string code_session_token(std::string_view pepper, std::string_view code_hash, std::string_view device_hash,
                               std::string_view client_type) {
  // Nothing random goes in, so the same four inputs give the same token again. Changing the label
  // or the order of the parts changes every token.
  auto digest = keyed_digest(pepper, {"session", code_hash, device_hash, client_type});
  std::string out = to_base64url(digest.data(), digest.size());
  sodium_memzero(digest.data(), digest.size());
  return out;
}

std::string random_id() {
  std::array<unsigned char, 16> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return to_hex(bytes.data(), bytes.size());
}

std::string random_digits(size_t count) {
  std::string out;
  // A random byte modulo 10 would favour 0 to 5, since 256 is not a multiple of 10;
  // randombytes_uniform has no such bias.
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
  return out;
}

std::string random_code() {
  // The bound is exclusive, so the text has at most six digits and the padding length below cannot
  // wrap: 42 becomes "000042".
  std::string out = std::to_string(randombytes_uniform(1000000));
  return std::string(6 - out.size(), '0') + out;
}

// The address is hashed byte for byte, so it must be spelled the same when a code is stored and
// when it is checked. Unlike keyed_digest, no zero byte follows the last part, so the two are not
// interchangeable.
std::string code_hash(std::string_view pepper, std::string_view email, std::string_view code) {
  std::array<unsigned char, 32> digest{};
  crypto_generichash_state state;
  // Keys longer than the maximum are folded first so any pepper length works.
  std::array<unsigned char, crypto_generichash_KEYBYTES_MAX> key{};
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(pepper.data()), pepper.size(),
                     nullptr, 0);
  crypto_generichash_init(&state, key.data(), key.size(), digest.size());
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(email.data()), email.size());
  const unsigned char separator = 0;
  crypto_generichash_update(&state, &separator, 1);
  crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(code.data()), code.size());
  crypto_generichash_final(&state, digest.data(), digest.size());
  sodium_memzero(key.data(), key.size());
  return to_hex(digest.data(), digest.size());
}

bool equal_secret(std::string_view a, std::string_view b) {
  // The sizes must be compared first, because sodium_memcmp reads a.size() bytes from both. Two
  // empty values count as equal.
  return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The result carries its own random salt and cost settings, so hashing one password twice gives
// different texts; check with verify_password, not by comparing.
std::optional<std::string> hash_password(std::string_view password) {
  std::array<char, crypto_pwhash_STRBYTES> out{};
  if (crypto_pwhash_str(out.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out.data());
}

bool verify_password(std::string_view stored, std::string_view password) {
  // libsodium expects a zero-terminated string, which a string_view does not promise.
  const std::string text(stored);
  // The cost comes from the stored text, so older hashes still verify after the limits above
  // change. False also covers a malformed hash or too little memory.
  return crypto_pwhash_str_verify(text.c_str(), password.data(), password.size()) == 0;
}

}  // namespace pawvella::server
