// Seals the session token for this user on this machine, and opens what it sealed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/secret_store.h"

namespace pawvella {

struct SealResult {
  std::optional<std::string> bytes;  // the sealed blob, or the opened token
  std::string error;
};

// Blob: "PVT1", the key scheme byte, a 24-byte nonce, then the secretbox of the token under a key derived
// from the stored key and the machine-and-user binding.
class TokenProtector {
 public:
  explicit TokenProtector(SecretStore& store) : store_(store) {}
  SealResult protect(std::string_view token) const;
  SealResult unprotect(std::string_view blob) const;

 private:
  SecretStore& store_;
};

}  // namespace pawvella
