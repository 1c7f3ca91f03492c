// Scripted secret store: a fixed key per scheme, failures on demand, and a count of the calls.
#pragma once

#include <mutex>
#include <optional>

#include "platform/secret_store.h"

namespace pawvella {

class FakeSecretStore final : public SecretStore {
 public:
  FakeSecretStore();
  SecretKeyResult sealing_key() override;
  SecretKeyResult existing_key(SecretKeyScheme scheme) override;
  std::string binding() const override;

  // The scheme new data is sealed with; none makes sealing fail.
  void set_sealing_scheme(std::optional<SecretKeyScheme> scheme);
  // Forgets the stored keys (as after a wiped keyring); new keys are made on the next sealing.
  void forget_keys();
  void set_binding(std::string binding);
  int sealing_calls() const;

 private:
  mutable std::mutex mutex_;
  std::optional<SecretKeyScheme> sealing_scheme_ = SecretKeyScheme::kKeyFile;
  std::optional<SecretKey> service_key_;
  std::optional<SecretKey> file_key_;
  std::string binding_ = "machine-id:fake\nuid:1000";
  unsigned char next_byte_ = 1;
  int sealing_calls_ = 0;
};

}  // namespace pawvella
