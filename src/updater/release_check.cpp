#include "updater/release_check.h"

#include <curl/curl.h>

#include "manifest/security_policy.h"
#include "updater/update_http.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

std::string strip_v(std::string text) {
  size_t start = 0;
  while (start < text.size() && text[start] == 'v') ++start;
  return text.substr(start);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Control characters, non-ASCII bytes and "+" are encoded.
std::string encode_version(std::string_view version) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : version) {
    if (c < 0x20 || c >= 0x7f || c == '+') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

const nlohmann::json* field(const nlohmann::json& json, const char* key) {
  auto it = json.find(key);
  return it == json.end() || it->is_null() ? nullptr : &*it;
}

// The address as the URL parser reads it; only https is accepted.
std::optional<std::string> address_error(const std::string& address) {
  CURLU* url = curl_url();
  if (!url) return std::string("cannot parse addresses");
  const CURLUcode code = curl_url_set(url, CURLUPART_URL, address.c_str(), 0);
  char* scheme = nullptr;
  std::optional<std::string> error;
  if (code != CURLUE_OK) {
    error = "invalid update endpoint " + address + ": " + curl_url_strerror(code);
  } else if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || std::string_view(scheme) != "https") {
    error = "the update endpoint " + address + " is not an https address";
  }
  curl_free(scheme);
  curl_url_cleanup(url);
  return error;
}

struct PlatformEntry {
  std::string url;
  std::string signature;
};

std::variant<PlatformEntry, std::string> choose_entry(const ReleaseManifest& manifest,
                                                      const UpdaterSettings& settings) {
  if (!manifest.platforms) return PlatformEntry{manifest.url, manifest.signature};
  const std::vector<std::string> keys = platform_keys(settings);
  for (const std::string& key : keys) {
    const nlohmann::json* entry = field(*manifest.platforms, key.c_str());
    if (!entry || !entry->is_object()) continue;
    const nlohmann::json* url = field(*entry, "url");
    const nlohmann::json* signature = field(*entry, "signature");
    if (url && url->is_string() && signature && signature->is_string())
      return PlatformEntry{url->get<std::string>(), signature->get<std::string>()};
  }
  std::string list = "[";
  for (size_t i = 0; i < keys.size(); ++i) list += (i ? ", \"" : "\"") + keys[i] + "\"";
  return " None of the fallback platforms `" + list + "]` were found in the response `platforms` object";
}

}  // namespace

std::variant<ReleaseManifest, std::string> read_release_manifest(const nlohmann::json& json) {
  if (!json.is_object()) return std::string("the release manifest is not a JSON object");
  ReleaseManifest manifest;
  const nlohmann::json* version = field(json, "version");
  if (!version) version = field(json, "name");
  if (!version || !version->is_string()) return std::string("the `version` field was not set on the updater response");
  manifest.version = strip_v(version->get<std::string>());
  auto semver = parse_semver(manifest.version);
  if (!semver) return "invalid version `" + manifest.version + "` on the updater response";
  manifest.semver = *semver;
  if (const nlohmann::json* notes = field(json, "notes")) {
    if (!notes->is_string()) return std::string("invalid type for `notes` on the updater response");
    manifest.notes = notes->get<std::string>();
  }
  if (const nlohmann::json* date = field(json, "pub_date")) {
    std::string detail = "it is not a string";
    auto rendered = date->is_string() ? render_pub_date(date->get<std::string>(), &detail) : std::nullopt;
    if (!rendered) return "invalid value for `pub_date`: " + detail;
    manifest.pub_date = rendered;
  }
  if (const nlohmann::json* platforms = field(json, "platforms")) {
    if (!platforms->is_object()) return std::string("invalid type for `platforms` on the updater response");
    manifest.platforms = *platforms;
    return manifest;
  }
  const nlohmann::json* url = field(json, "url");
  if (!url || !url->is_string()) return std::string("the `url` field was not set on the updater response");
  const nlohmann::json* signature = field(json, "signature");
  if (!signature || !signature->is_string())
    return std::string("the `signature` field was not set on the updater response");
  manifest.url = url->get<std::string>();
  manifest.signature = signature->get<std::string>();
  return manifest;
}

std::vector<std::string> platform_keys(const UpdaterSettings& settings) {
  const std::string base = settings.target + "-" + settings.arch;
  return {base + "-" + settings.bundle, base};
}

std::string expand_endpoint(std::string endpoint, const UpdaterSettings& settings) {
  const std::string version = encode_version(settings.current_version);
  const std::pair<const char*, const std::string*> values[] = {
      {"current_version", &version}, {"target", &settings.target}, {"arch", &settings.arch},
      {"bundle_type", &settings.bundle}};
  for (const auto& [name, value] : values) replace_all(endpoint, "%7B%7B" + std::string(name) + "%7D%7D", *value);
  for (const auto& [name, value] : values) replace_all(endpoint, "{{" + std::string(name) + "}}", *value);
  return endpoint;
}

std::optional<std::string> updater_build_error(const UpdaterSettings& settings) {
  if (settings.endpoints.empty()) return std::string("no update endpoint is configured");
  if (auto error = check_updater_pubkey(settings.pubkey)) return error;
  return std::nullopt;
}

ReleaseCheck run_release_check(const UpdaterSettings& settings) {
  std::optional<std::string> last_error;
  std::optional<ReleaseManifest> found;
  for (const std::string& endpoint : settings.endpoints) {
    const std::string address = expand_endpoint(endpoint, settings);
    if (auto error = address_error(address)) return *error;
    UpdateHttpGet request{address, "application/json", settings.manifest_timeout, false, settings.max_manifest_bytes, {}};
    auto sent = update_http_get(settings, request);
    if (auto* transport = std::get_if<std::string>(&sent)) {
      last_error = *transport;
      continue;
    }
    const auto& answer = std::get<UpdateHttpAnswer>(sent);
    if (answer.status == 204) return std::optional<PendingUpdate>();
    if (answer.status < 200 || answer.status > 299) continue;
    StrictJsonLimits limits;
    limits.allow_duplicate_keys = true;
    auto parsed = parse_json_strict(answer.body, limits);
    if (auto* error = std::get_if<std::string>(&parsed)) return "the release manifest is not JSON: " + *error;
    auto manifest = read_release_manifest(std::get<nlohmann::json>(parsed));
    if (auto* error = std::get_if<std::string>(&manifest)) {
      last_error = *error;
      continue;
    }
    found = std::get<ReleaseManifest>(std::move(manifest));
    last_error.reset();
    break;
  }
  if (last_error) return *last_error;
  if (!found) return std::string("Could not fetch a valid release JSON from the remote");
  const auto current = parse_semver(settings.current_version);
  if (current && compare_semver(found->semver, *current) <= 0) return std::optional<PendingUpdate>();
  auto entry = choose_entry(*found, settings);
  if (auto* error = std::get_if<std::string>(&entry)) return *error;
  auto& chosen = std::get<PlatformEntry>(entry);
  return std::optional<PendingUpdate>(PendingUpdate{settings.current_version, found->version, found->semver,
                                                    found->pub_date, found->notes, chosen.url, chosen.signature});
}

}  // namespace pawvella
