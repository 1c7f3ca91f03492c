/*
 * Seals a token into a self-describing blob and opens it again with libsodium's secretbox. Both
 * directions derive the same one-use key from the stored secret and the store's binding, so a
 * change in either makes old blobs unreadable. The scheme byte written by protect tells unprotect
 * which stored key to ask for. Failures come back as an empty `bytes` with a text in `error`.
 */
#include "account/token_protector.h"

#include <sodium.h>

namespace pawvella {
namespace {

constexpr std::string_view kMagic = "PVT1";
constexpr std::string_view kContext = "pawvella-session-token-v1";
// Magic, scheme byte and nonce: 4 + 1 + 24 = 29 bytes. With the 16-byte MAC, a 100-byte token
// gives a 145-byte blob.
constexpr size_t kHeaderBytes = 4 + 1 + crypto_secretbox_NONCEBYTES;

struct SealingKey {
  unsigned char bytes[crypto_secretbox_KEYBYTES];
  // Wipes the derived key on every way out of protect and unprotect, early error returns included.
  ~SealingKey() { sodium_memzero(bytes, sizeof bytes); }
};

void derive(const SecretKey& key, const std::string& binding, SealingKey& out) {
  std::string message(kContext);
  message += binding;
  // A keyed hash: the stored secret is the key, the context and binding are the message. Changing
  // kContext would leave every existing blob unopenable.
  crypto_generichash(out.bytes, sizeof out.bytes, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size(), key.bytes.data(), key.bytes.size());
}

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

SealResult TokenProtector::protect(std::string_view token) const {
  if (!sodium_ready()) return {std::nullopt, "libsodium could not start"};
  auto key = store_.sealing_key();
  if (auto* error = std::get_if<std::string>(&key)) return {std::nullopt, *error};
  const auto& secret = std::get<SecretKey>(key);
  SealingKey sealing;
  derive(secret, store_.binding(), sealing);
  std::string blob(kHeaderBytes + crypto_secretbox_MACBYTES + token.size(), '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  std::copy(kMagic.begin(), kMagic.end(), blob.begin());
  out[4] = static_cast<unsigned char>(secret.scheme);
  unsigned char* nonce = out + 5;
  // A fresh nonce for each blob, since secretbox must not see the same nonce twice under one key.
  // Sealing one token twice therefore gives different blobs.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(out + kHeaderBytes, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nonce,
                        sealing.bytes);
  return {std::move(blob), {}};
}

SealResult TokenProtector::unprotect(std::string_view blob) const {
  if (!sodium_ready()) return {std::nullopt, "libsodium could not start"};
  // The length test must come first: it covers the read of in[4] and keeps the subtraction that
  // sizes the token from wrapping. A blob of exactly 45 bytes passes and holds an empty token.
  if (blob.size() < kHeaderBytes + crypto_secretbox_MACBYTES || blob.substr(0, 4) != kMagic)
    return {std::nullopt, "not a sealed token"};
  const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
  const auto scheme = static_cast<SecretKeyScheme>(in[4]);
  if (scheme != SecretKeyScheme::kSecretService && scheme != SecretKeyScheme::kKeyFile)
    return {std::nullopt, "unknown key scheme"};
  auto key = store_.existing_key(scheme);
  if (auto* error = std::get_if<std::string>(&key)) return {std::nullopt, *error};
  SealingKey sealing;
  derive(std::get<SecretKey>(key), store_.binding(), sealing);
  std::string token(blob.size() - kHeaderBytes - crypto_secretbox_MACBYTES, '\0');
  // Verifies the MAC before decrypting, so a damaged blob or another binding ends here and no
  // partial token is returned.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()), in + kHeaderBytes,
                                 blob.size() - kHeaderBytes, in + 5, sealing.bytes) != 0)
    return {std::nullopt, "the sealed token does not open for this user on this machine"};
  return {std::move(token), {}};
}

}  // namespace pawvella
