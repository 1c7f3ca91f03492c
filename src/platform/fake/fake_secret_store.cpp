/*
 * Makes a key the first time a scheme has to seal and returns the same one until the keys are
 * forgotten. existing_key() only looks a key up, so it fails for a scheme that has not sealed yet.
 */
#include "platform/fake/fake_secret_store.h"

namespace pawvella {

FakeSecretStore::FakeSecretStore() = default;

SecretKeyResult FakeSecretStore::sealing_key() {
  std::lock_guard lock(mutex_);
  ++sealing_calls_;
  if (!sealing_scheme_) return std::string("no secret store is available");
  auto& slot = *sealing_scheme_ == SecretKeyScheme::kSecretService ? service_key_ : file_key_;
  if (!slot) {
    SecretKey key{*sealing_scheme_, {}};
    // The first key made is filled with 1, the next with 2. forget_keys() does not reset the
    // counter, so a remade key differs from the one just forgotten.
    key.bytes.fill(next_byte_++);
    slot = key;
  }
  return *slot;
}

SecretKeyResult FakeSecretStore::existing_key(SecretKeyScheme scheme) {
  std::lock_guard lock(mutex_);
  const auto& slot = scheme == SecretKeyScheme::kSecretService ? service_key_ : file_key_;
  if (!slot) return std::string("no key of that scheme");
  return *slot;
}

std::string FakeSecretStore::binding() const {
  std::lock_guard lock(mutex_);
  return binding_;
}

void FakeSecretStore::set_sealing_scheme(std::optional<SecretKeyScheme> scheme) {
  std::lock_guard lock(mutex_);
  sealing_scheme_ = scheme;
}

void FakeSecretStore::forget_keys() {
  std::lock_guard lock(mutex_);
  service_key_.reset();
  file_key_.reset();
}

void FakeSecretStore::set_binding(std::string binding) {
  std::lock_guard lock(mutex_);
  binding_ = std::move(binding);
}

int FakeSecretStore::sealing_calls() const {
  std::lock_guard lock(mutex_);
  return sealing_calls_;
}

}  // namespace pawvella
