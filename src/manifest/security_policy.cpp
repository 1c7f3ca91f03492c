/*
 * Builds the content-security policy, rewrites it for a served page and places it in the HTML, and
 * assembles the updater settings around a checked public key. For a page, the text from
 * security_policy goes through served_policy, which adds the script sources, and the result is
 * what insert_policy_meta can embed. For the updater, updater_config trims and checks an optional
 * key before it replaces the default, and plugin_config_json turns the outcome into text. The two
 * halves share only the small trim helper and no mutable state.
 */
#include "manifest/security_policy.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <sodium.h>

namespace pawvella {
namespace {

// Only our scheme serves pages: the "*.localhost" forms would name the loopback interface, and our
// messages travel over the web channel, not an "ipc:" or "asset:" scheme.
constexpr std::string_view kPageSources = "pawvella:";
// These hosts reach only img-src and connect-src. A host missing here can be neither fetched from
// nor used for images by a page.
constexpr std::array<std::string_view, 6> kProductHosts = {
    "https://pawvella.app",  "https://api.pawvella.app", "https://cdn.pawvella.app",
    "https://pawvella.net",  "https://pawvella.cn",      "https://cdn.pawvella.cn",
};

// The adjacent literals join into one string without a break, which matters because the decoder
// below accepts no line breaks inside the text.
constexpr std::string_view kDefaultPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRDgzMkVBRTU0RUU5NjhDRQpSV1RPYU9sTzVlb3kySzZvM01CV2cyR085Y0Qz"
    "dm5ISDZaSk92SGFTa0x0NndXZDBGemVGNDRxNgo=";
constexpr std::string_view kPubkeyComment = "untrusted comment: ";
constexpr size_t kMinisignKeyBytes = 42;  // "Ed", key id (8), Ed25519 key (32)

// Every host gets a leading space, so the result can be appended straight after another source,
// and it must not be put first in a directive.
std::string hosts() {
  std::string out;
  for (std::string_view host : kProductHosts) out.append(" ").append(host);
  return out;
}

// The separator is written before every directive but the first, so the text has no trailing "; ".
std::string build_policy_text() {
  const std::string page(kPageSources);
  const std::string directives[] = {
      "default-src 'self' " + page,
      "script-src 'self' " + page,
      "style-src 'self' 'unsafe-inline' " + page,
      "img-src 'self' data: blob: " + page + hosts(),
      "media-src 'self' data: blob:",
      "font-src 'self' data:",
      "connect-src 'self' " + page + " data: blob:" + hosts(),
      "object-src 'none'",
      "base-uri 'self'",
      "frame-ancestors 'none'",
  };
  std::string text;
  for (const std::string& directive : directives) text.append(text.empty() ? "" : "; ").append(directive);
  return text;
}

// The casts to unsigned char are needed because std::isspace is undefined for negative values,
// which UTF-8 bytes become where char is signed.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Base64 turns four characters into at most three bytes, so a buffer as long as the input always
  // suffices; it is cut to the real length afterwards.
  std::string out(text.size(), '\0');
  size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success. Comparing that pointer with the end of the input is what rejects trailing text, such
  // as a newline. This variant also requires the "=" padding.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

}  // namespace

const SecurityPolicy& security_policy() {
  // The exemption names style-src, so script-src is still extended in served_policy. A nonce or
  // hash in style-src would make browsers ignore its 'unsafe-inline'.
  static const SecurityPolicy policy{build_policy_text(), {"style-src"}, false, false};
  return policy;
}

std::string served_policy(std::string_view policy_text, std::span<const std::string> style_exemption,
                          std::span<const std::string_view> script_sources) {
  const bool script_exempt =
      std::find(style_exemption.begin(), style_exemption.end(), "script-src") != style_exemption.end();
  std::string out;
  size_t start = 0;
  // With no ";" left, end is the text's size and start becomes size + 1, which ends the loop.
  // Empty pieces, as in "a;;b" or after a final ";", are dropped.
  while (start <= policy_text.size()) {
    size_t end = policy_text.find(';', start);
    if (end == std::string_view::npos) end = policy_text.size();
    std::string_view directive = trim(policy_text.substr(start, end - start));
    start = end + 1;
    if (directive.empty()) continue;
    std::string rebuilt;
    // Name and sources separated by single spaces.
    size_t pos = 0;
    while (pos < directive.size()) {
      while (pos < directive.size() && std::isspace(static_cast<unsigned char>(directive[pos]))) ++pos;
      size_t word_end = pos;
      while (word_end < directive.size() && !std::isspace(static_cast<unsigned char>(directive[word_end]))) ++word_end;
      if (word_end > pos) rebuilt.append(rebuilt.empty() ? "" : " ").append(directive.substr(pos, word_end - pos));
      pos = word_end;
    }
    // This view points into rebuilt, so it must not be read once the loop below has appended,
    // since that may move the string. A directive without sources has no space, and the whole
    // string is its name.
    const std::string_view name = std::string_view(rebuilt).substr(0, rebuilt.find(' '));
    if (name == "script-src" && !script_exempt)
      for (std::string_view source : script_sources) rebuilt.append(" ").append(source);
    out.append(out.empty() ? "" : "; ").append(rebuilt);
  }
  return out;
}

std::string insert_policy_meta(std::string_view html, std::string_view policy) {
  std::string escaped;
  // Escaping one character at a time keeps an "&" produced here from being escaped again. Single
  // quotes, as in 'self', may stay because the attribute is delimited by double quotes.
  for (char c : policy) {
    if (c == '&') escaped += "&amp;";
    else if (c == '"') escaped += "&quot;";
    else if (c == '<') escaped += "&lt;";
    else escaped += c;
  }
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escaped + "\">";
  // Lowercasing byte by byte keeps the length, so a position found in this copy is valid in html
  // as well. The output is cut from html, leaving its case untouched.
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  size_t at = 0;
  for (size_t pos = lower.find("<head"); pos != std::string::npos; pos = lower.find("<head", pos + 1)) {
    const char next = pos + 5 < lower.size() ? lower[pos + 5] : '\0';
    if (next != '>' && !std::isspace(static_cast<unsigned char>(next))) continue;  // <header> is not <head>
    const size_t close = lower.find('>', pos);
    // If the tag is never closed, at stays 0 and the policy goes to the very front.
    if (close != std::string::npos) at = close + 1;
    break;
  }
  // Without a <head> tag the parser still puts a leading <meta> into the head it creates.
  std::string out(html.substr(0, at));
  out += meta;
  out += html.substr(at);
  return out;
}

std::string_view default_updater_pubkey() { return kDefaultPubkey; }

std::optional<std::string> check_updater_pubkey(std::string_view pubkey) {
  const auto text = base64_decode(pubkey);
  if (!text) return std::string("the updater public key is not Base64 text");
  const size_t line_end = text->find('\n');
  if (line_end == std::string::npos || text->compare(0, kPubkeyComment.size(), kPubkeyComment) != 0)
    return std::string("the updater public key does not start with an untrusted comment line");
  // The strict decoder would fail on a line ending, so trailing ones are removed. A further line
  // of text after the key leaves a newline inside and is refused.
  std::string_view key_line = std::string_view(*text).substr(line_end + 1);
  while (!key_line.empty() && (key_line.back() == '\n' || key_line.back() == '\r')) key_line.remove_suffix(1);
  const auto key = base64_decode(key_line);
  // The length is tested before the prefix; 42 bytes are 56 Base64 characters without padding.
  if (!key || key->size() != kMinisignKeyBytes || key->compare(0, 2, "Ed") != 0)
    return std::string("the updater public key line is not a minisign Ed25519 key");
  return std::nullopt;
}

std::variant<UpdaterConfig, std::string> updater_config(std::optional<std::string_view> pubkey_setting) {
  UpdaterConfig config{{"https://pawvella.app/updates/latest.json", "https://pawvella.net/updates/latest.json",
                        "https://github.com/pawvella/pawvella-desktop/releases/latest/download/latest.json"},
                       std::string(kDefaultPubkey),
                       "passive"};
  // Unset and blank differ: a blank setting trims to nothing, fails the check for the comment line
  // and returns an error, not the default key.
  if (pubkey_setting) {
    const std::string_view key = trim(*pubkey_setting);
    if (auto error = check_updater_pubkey(key)) return *error;
    config.pubkey = std::string(key);
  }
  return config;
}

std::string plugin_config_json(const UpdaterConfig& updater) {
  // ordered_json writes members in the order they are assigned; the plain json type would sort
  // them by name.
  nlohmann::ordered_json json;
  json["updater"]["endpoints"] = updater.endpoints;
  json["updater"]["pubkey"] = updater.pubkey;
  json["updater"]["windows"]["installMode"] = updater.install_mode;
  return json.dump();
}

}  // namespace pawvella
