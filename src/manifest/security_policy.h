// The content-security policy of every page, its served form, and the updater's configuration.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pawvella {

// The one origin our pages have; it never changes, or every page's local storage would be lost.
inline constexpr std::string_view kPageOrigin = "pawvella://localhost";
// The folder whose files become the embedded page assets, and the installer icons (build inputs).
inline constexpr std::string_view kPageFolder = "./frontend-dist";
inline constexpr std::array<std::string_view, 5> kInstallerIcons = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};

struct SecurityPolicy {
  std::string text;                          // ten directives joined by "; "
  std::vector<std::string> style_exemption;  // directives the server never extends
  bool freeze_prototype = false;
  bool asset_protocol = false;  // no local-file protocol is served
};

// The policy every page runs under.
const SecurityPolicy& security_policy();

// The policy of one served page: the script sources are appended to "script-src" unless the
// exemption lists it; every other directive stays as written.
std::string served_policy(std::string_view policy_text, std::span<const std::string> style_exemption,
                          std::span<const std::string_view> script_sources);

// `html` with the policy as a <meta http-equiv> tag right after its <head> tag (or first, when it
// has none), since our page scheme cannot send response headers.
std::string insert_policy_meta(std::string_view html, std::string_view policy);

struct UpdaterConfig {
  std::array<std::string, 3> endpoints;  // tried in this order
  std::string pubkey;                    // Base64 of a two-line minisign public-key text
  std::string install_mode;              // "windows.installMode"
};

// The shipped public key; a deployment may set its own (see updater_config).
std::string_view default_updater_pubkey();

// Checks a public-key setting: Base64 that decodes to "untrusted comment: …" and a key line whose
// Base64 holds "Ed", an 8-byte key id and a 32-byte key. The answer is an error text or nothing.
std::optional<std::string> check_updater_pubkey(std::string_view pubkey);

// The updater configuration with the public key setting applied: an unset setting keeps the default,
// and a malformed one is an error text.
std::variant<UpdaterConfig, std::string> updater_config(std::optional<std::string_view> pubkey_setting);

// The extension configuration as its JSON text: {"updater": {endpoints, pubkey, windows}}.
std::string plugin_config_json(const UpdaterConfig& updater);

}  // namespace pawvella
