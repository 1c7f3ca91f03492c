// The application context built once at start from the manifest and handed to the shell.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "manifest/asset_store.h"
#include "manifest/identity.h"
#include "manifest/page_permissions.h"
#include "manifest/security_policy.h"
#include "manifest/semver.h"
#include "manifest/window_definitions.h"

namespace pawvella {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct ManifestContext {
  AppIdentity identity;
  PackageInfo package;
  std::span<const WindowDefinition> windows;
  const SecurityPolicy* policy = nullptr;
  const PermissionTable* permissions = nullptr;
  UpdaterConfig updater;
  const AssetTable* assets = nullptr;
};

// Settings a deployment may give in place of the built-in values.
struct ManifestSettings {
  std::optional<std::string> updater_pubkey;  // PAWVELLA_UPDATER_PUBKEY

  static ManifestSettings from_process();
};

// Builds the context; the answer is an error text when the manifest is unusable (a version that is not
// a semantic version).
std::variant<ManifestContext, std::string> build_manifest_context(std::string_view version_text,
                                                                  const ManifestSettings& settings = {});

// The exit code of a process whose context could not be built.
inline constexpr int kContextFailureExitCode = 101;

// Builds the context on a thread with an 8 MiB stack and waits for it. On failure writes one line to
// stderr and ends the process with exit code 101.
ManifestContext build_manifest_context_or_exit(std::string_view version_text);

}  // namespace pawvella
