// The per-user secret that seals data at rest: kept by the desktop's secret service, else in a private key file.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace pawvella {

// Written into sealed blobs: keep the values stable.
enum class SecretKeyScheme : uint8_t {
  kSecretService = 1,
  kKeyFile = 2,
};

inline constexpr size_t kSecretKeyBytes = 32;

struct SecretKey {
  SecretKeyScheme scheme = SecretKeyScheme::kKeyFile;
  std::array<unsigned char, kSecretKeyBytes> bytes{};
};

using SecretKeyResult = std::variant<SecretKey, std::string>;

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // The key new data is sealed with, created on first use; an error text when no store can hold one.
  virtual SecretKeyResult sealing_key() = 0;
  // The key of that scheme when it already exists; never creates one.
  virtual SecretKeyResult existing_key(SecretKeyScheme scheme) = 0;
  // Bytes that tie sealed data to this machine and this user.
  virtual std::string binding() const = 0;
};

struct LinuxSecretStoreOptions {
  std::filesystem::path data_dir;  // the private app-data folder that holds ".session_key"
  bool use_secret_service = true;  // false when no session bus is known
  std::filesystem::path machine_id_path = "/etc/machine-id";
  std::chrono::milliseconds secret_service_deadline{1000};  // per call to the Secret Service
};

// The Secret Service (never prompting, 1 s per call by default) when it runs and is unlocked, else the 0600 key file.
std::unique_ptr<SecretStore> make_linux_secret_store(LinuxSecretStoreOptions options);

}  // namespace pawvella
