/*
 * Supplies what a signed package format needs: Base64 and hex decoding, Ed25519 verification and
 * SHA-256 through libsodium, a PNG header reader and the envelope parser. A caller reads the
 * envelope, verifies its payload text with a parsed key and then decodes the payload. Market work
 * ids are turned into storage keys here as well. The functions share no state of their own, and
 * malformed input is answered with none, false or a problem value.
 */
#include "skins/package_codec.h"

#include <sodium.h>

#include "skins/json_fields.h"
#include "util/json_strict.h"
#include "util/utf8_text.h"

#include <algorithm>
#include <vector>

namespace pawvella::packages {
namespace {

constexpr std::array<unsigned char, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<std::string> decode_base64(std::string_view text, int variant) {
  // Room for the longest result: 11 unpadded characters give 2 * 3 + 3 = 9 bytes, of which 8 are
  // used.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t length = 0;
  // With no ignore set and no end pointer, a stray character, even a line break, fails the whole
  // text instead of ending the decode early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, variant) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string encode_base64(std::string_view bytes, int variant) {
  std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller makes sure that at + 4 bytes exist. The cast stops bytes above 127 from being
// sign-extended; 00 00 02 00 gives 512.
uint32_t read_be32(std::string_view data, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

}  // namespace

std::optional<std::string> decode_base64_url(std::string_view text) {
  return decode_base64(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::optional<std::string> decode_base64_standard(std::string_view text) {
  return decode_base64(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string encode_base64_standard(std::string_view bytes) { return encode_base64(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::string encode_base64_url(std::string_view bytes) {
  return encode_base64(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

// Digits are checked before the length, and the length before the curve point. An empty text has
// no bad digit and so answers kLength.
std::variant<PublicKey, KeyProblem> parse_public_key_hex(std::string_view text) {
  text = trim_unicode(text);
  if (text.size() % 2 != 0) return KeyProblem::kNotHex;
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return KeyProblem::kNotHex;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  if (bytes.size() != 32) return KeyProblem::kLength;
  PublicKey key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  if (sodium_init() < 0 || crypto_core_ed25519_is_valid_point(key.data()) != 1) return KeyProblem::kNotAPoint;
  return key;
}

bool verify_package_signature(const PublicKey& key, std::string_view signature, std::string_view header,
                              std::string_view payload_b64) {
  // The length is tested first because libsodium reads 64 bytes from the signature pointer without
  // being told its size.
  if (signature.size() != crypto_sign_BYTES || sodium_init() < 0) return false;
  std::string message;
  message.reserve(header.size() + payload_b64.size());
  message.append(header).append(payload_b64);
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

PngHeader read_png_header(std::string_view data) {
  PngHeader header;
  // The height field ends at byte 24, so this one size test covers the reads below. The chunk name
  // sits at 12, after 8 signature bytes and a 4-byte chunk length.
  header.has_signature =
      data.size() >= 24 && std::equal(kPngSignature.begin(), kPngSignature.end(), data.begin(),
                                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
  if (!header.has_signature) return header;
  header.has_ihdr = data.substr(12, 4) == "IHDR";
  header.width = read_be32(data, 16);
  header.height = read_be32(data, 20);
  return header;
}

std::optional<PackageEnvelope> read_package_envelope(std::string_view file, size_t max_bytes) {
  auto parsed = parse_json_strict(file, {.max_bytes = max_bytes});
  if (!std::holds_alternative<nlohmann::json>(parsed)) return std::nullopt;
  const auto& json = std::get<nlohmann::json>(parsed);
  FieldReader reader(json);
  PackageEnvelope envelope;
  envelope.format = reader.text("format");
  envelope.schema_version = reader.u32("schemaVersion");
  envelope.payload_b64 = reader.text("payloadB64");
  envelope.sig_b64 = reader.text("sigB64", "");
  if (!reader.ok()) return std::nullopt;
  // Read outside the field reader, so an owner that is not a string counts as missing and does not
  // spoil the envelope.
  if (auto it = json.find(kOwnerAccountKey); it != json.end() && it->is_string())
    envelope.owner_account_id = it->get<std::string>();
  return envelope;
}

std::variant<PublicKey, std::string> public_key_or_message(std::string_view text, const KeyMessages& messages) {
  auto key = parse_public_key_hex(text);
  // parse_public_key_hex reports no problem but these three, so the std::get below is reached with
  // a key.
  if (auto* problem = std::get_if<KeyProblem>(&key)) {
    switch (*problem) {
      case KeyProblem::kNotHex: return std::string(messages.not_hex);
      case KeyProblem::kLength: return std::string(messages.length);
      case KeyProblem::kNotAPoint: return std::string(messages.not_a_point);
    }
  }
  return std::get<PublicKey>(key);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Two digits for each of 32 bytes plus the NUL that sodium_bin2hex writes: 65, of which 64 are
  // returned.
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return std::string(hex, crypto_hash_sha256_BYTES * 2);
}

// The store uses the key built from this id as a file name, so dots and path separators are
// refused.
bool is_market_work_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-' && c != '_') return false;
  }
  return true;
}

std::optional<std::string> market_copy_key(const std::optional<std::string>& work_id) {
  if (!work_id || !is_market_work_id(*work_id)) return std::nullopt;
  return std::string(kMarketCopyPrefix) + *work_id;
}

// The prefix alone is not a key, because an empty work id fails. The min keeps the second substr
// from starting past the end, which would throw.
bool is_market_copy_key(std::string_view key) {
  return key.substr(0, kMarketCopyPrefix.size()) == kMarketCopyPrefix &&
         is_market_work_id(key.substr(std::min(key.size(), kMarketCopyPrefix.size())));
}

}  // namespace pawvella::packages
