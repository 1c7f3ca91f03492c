// The release check: the endpoints in order, the manifest read from the first that gives one, the
// version comparison and the platform entry.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/update_info.h"
#include "updater/updater_settings.h"

namespace pawvella {

struct ReleaseManifest {
  std::string version;  // leading "v"s removed
  SemVer semver;
  std::string notes;
  std::optional<std::string> pub_date;  // rendered
  std::optional<nlohmann::json> platforms;
  std::string url;        // top level, when there is no `platforms`
  std::string signature;  // top level, when there is no `platforms`
};

// A valid manifest, or the text that makes it invalid.
std::variant<ReleaseManifest, std::string> read_release_manifest(const nlohmann::json& json);

// The platform keys tried, in order: "{target}-{arch}-{bundle}", then "{target}-{arch}".
std::vector<std::string> platform_keys(const UpdaterSettings& settings);

// The endpoint with its placeholders filled in, percent-encoded forms first.
std::string expand_endpoint(std::string endpoint, const UpdaterSettings& settings);

// Why an updater cannot be built from the settings (no endpoint, an unreadable key), or nothing.
std::optional<std::string> updater_build_error(const UpdaterSettings& settings);

// One check against the servers: the newer release, none, or the failure text.
using ReleaseCheck = std::variant<std::optional<PendingUpdate>, std::string>;
ReleaseCheck run_release_check(const UpdaterSettings& settings);

}  // namespace pawvella
