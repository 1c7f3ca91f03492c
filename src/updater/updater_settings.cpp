/*
 * Builds the updater's settings from the app's configuration, then lets environment variables
 * replace the endpoints and add a CA file; the public key comes from the configuration alone.
 */
#include "updater/updater_settings.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "manifest/security_policy.h"
#include "util/log.h"

namespace pawvella {

UpdaterSettings UpdaterSettings::from(const UpdaterConfig& config, const std::string& current_version) {
  UpdaterSettings settings;
  settings.endpoints.assign(config.endpoints.begin(), config.endpoints.end());
  settings.pubkey = config.pubkey;
  settings.current_version = current_version;
  // The variable replaces the whole list and is split at whitespace. If it is unset, empty or only
  // blanks, the configured endpoints stay.
  if (const char* list = std::getenv("PAWVELLA_UPDATER_ENDPOINTS"); list && *list) {
    std::vector<std::string> endpoints;
    std::istringstream words(list);
    for (std::string word; words >> word;) endpoints.push_back(word);
    if (!endpoints.empty()) settings.endpoints = std::move(endpoints);
  }
  // An empty value counts as unset.
  if (const char* ca = std::getenv("PAWVELLA_UPDATER_CA_FILE"); ca && *ca) settings.extra_ca_file = ca;
#ifdef PAWVELLA_TEST_HOOKS
  // Test builds only: a short stall window, so that a stalled download fails within a test's time.
  if (const char* stall = std::getenv("PAWVELLA_TEST_UPDATER_STALL_SECONDS"); stall && *stall)
    settings.stall_window = std::chrono::seconds(std::max(1, std::atoi(stall)));
#endif
  return settings;
}

}  // namespace pawvella
