#include "updater/minisign.h"

#include <vector>

#include <sodium.h>

namespace pawvella {
namespace {

constexpr size_t kKeyIdBytes = 8;

std::optional<std::string> base64(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(length);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

const unsigned char* bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The "version:" field of a tab-separated trusted comment.
std::optional<std::string> signed_version(std::string_view comment) {
  while (true) {
    const size_t tab = comment.find('\t');
    const std::string_view part = comment.substr(0, tab);
    if (part.rfind("version:", 0) == 0) return std::string(part.substr(8));
    if (tab == std::string_view::npos) return std::nullopt;
    comment.remove_prefix(tab + 1);
  }
}

}  // namespace

std::optional<std::string> verify_minisign(std::string_view data, std::string_view pubkey_base64,
                                           std::string_view signature_base64, const SemVer& announced) {
  if (sodium_init() < 0) return std::string("the signature library could not start");
  const auto key_text = base64(pubkey_base64);
  const auto key_lines = key_text ? lines_of(*key_text) : std::vector<std::string_view>{};
  const auto key = key_lines.size() >= 2 ? base64(key_lines[1]) : std::nullopt;
  if (!key || key->size() != 2 + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES || key->compare(0, 2, "Ed") != 0)
    return std::string("the update public key cannot be decoded");

  const auto signature_text = base64(signature_base64);
  const auto lines = signature_text ? lines_of(*signature_text) : std::vector<std::string_view>{};
  constexpr std::string_view kTrusted = "trusted comment: ";
  if (lines.size() < 4 || lines[2].rfind(kTrusted, 0) != 0) return std::string("the update signature cannot be decoded");
  const auto signature = base64(lines[1]);
  const auto global = base64(lines[3]);
  if (!signature || signature->size() != 2 + kKeyIdBytes + crypto_sign_BYTES || !global ||
      global->size() != crypto_sign_BYTES)
    return std::string("the update signature cannot be decoded");
  const std::string algorithm = signature->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return std::string("the update signature uses an unknown algorithm");
  if (signature->compare(2, kKeyIdBytes, *key, 2, kKeyIdBytes) != 0)
    return std::string("the update was signed with another key");

  const unsigned char* public_key = bytes(*key) + 2 + kKeyIdBytes;
  const unsigned char* detached = bytes(*signature) + 2 + kKeyIdBytes;
  int verified = -1;
  if (algorithm == "ED") {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       nullptr, 0);
    verified = crypto_sign_verify_detached(detached, digest, sizeof digest, public_key);
  } else {
    verified = crypto_sign_verify_detached(detached, reinterpret_cast<const unsigned char*>(data.data()),
                                           data.size(), public_key);
  }
  if (verified != 0) return std::string("the update signature does not match the downloaded file");

  const std::string_view comment = lines[2].substr(kTrusted.size());
  std::string signed_part(signature->substr(2 + kKeyIdBytes));
  signed_part.append(comment);
  if (crypto_sign_verify_detached(bytes(*global), bytes(signed_part), signed_part.size(), public_key) != 0)
    return std::string("the trusted comment of the update signature was changed");

  auto version = signed_version(comment);
  if (!version) return std::string("The update signature carries no version");
  size_t start = 0;
  while (start < version->size() && (*version)[start] == 'v') ++start;
  const std::string signed_text = version->substr(start);
  const auto parsed = parse_semver(signed_text);
  if (!parsed || !(*parsed == announced))
    return "The update was signed for version " + signed_text + " but the update endpoint announced version " +
           announced.to_string() +
           ". The endpoint response may have been tampered with to force installing a different release.";
  return std::nullopt;
}

}  // namespace pawvella
