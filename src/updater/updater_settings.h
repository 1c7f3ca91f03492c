// What the updater works with: the manifest's endpoints and key, the deployment's overrides, and the
// limits that keep a stalled or hostile server from hanging or filling the app.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pawvella {

struct UpdaterConfig;

#ifndef PAWVELLA_UPDATE_BUNDLE
#define PAWVELLA_UPDATE_BUNDLE "zip"
#endif

inline constexpr const char* kUpdaterUserAgent = "pawvella-updater/2.0.0";
inline constexpr const char* kProductSite = "https://pawvella.app";

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // tried in this order
  std::string pubkey;                  // Base64 of the minisign public-key text
  std::string extra_ca_file;           // PEM roots trusted beside the system's
  std::string current_version = "2.0.0";
  std::string target = "linux";
  std::string arch = "x86_64";
  std::string bundle = PAWVELLA_UPDATE_BUNDLE;
  std::string fallback_url = kProductSite;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds manifest_timeout{30'000};
  // A download fails when fewer than `stall_bytes_per_second` arrive for `stall_window`.
  long stall_bytes_per_second = 1024;
  std::chrono::seconds stall_window{60};
  uint64_t max_download_bytes = uint64_t{512} << 20;
  uint64_t max_unpacked_bytes = uint64_t{512} << 20;
  size_t max_manifest_bytes = 4u << 20;

  // From the manifest's configuration, with the deployment's settings: PAWVELLA_UPDATER_ENDPOINTS
  // (blank-separated https addresses) and PAWVELLA_UPDATER_CA_FILE.
  static UpdaterSettings from(const UpdaterConfig& config, const std::string& current_version);
};

}  // namespace pawvella
