// The byte-level rules shared by skin and keyboard packages: trimming, Base64, the key, Ed25519, PNG headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/utf8_text.h"

namespace pawvella::packages {

using PublicKey = std::array<unsigned char, 32>;

using ::pawvella::count_scalars;
using ::pawvella::is_valid_utf8;
using ::pawvella::trim_unicode;

// URL-safe alphabet, no padding; "=" and non-zero spare bits fail.
std::optional<std::string> decode_base64_url(std::string_view text);
// Standard alphabet with the padding it requires; no white space inside.
std::optional<std::string> decode_base64_standard(std::string_view text);
std::string encode_base64_standard(std::string_view bytes);
std::string encode_base64_url(std::string_view bytes);

enum class KeyProblem {
  kNotHex,     // odd length or a character that is not a hexadecimal digit
  kLength,     // not 32 bytes
  kNotAPoint,  // the bytes are not a usable Ed25519 public key
};
// Trims the text, then decodes 64 hexadecimal digits (either case) into a usable Ed25519 key.
std::variant<PublicKey, KeyProblem> parse_public_key_hex(std::string_view text);

// One buffer holding header + payload text, sized exactly, then an Ed25519 check of the 64-byte signature.
bool verify_package_signature(const PublicKey& key, std::string_view signature, std::string_view header,
                              std::string_view payload_b64);

struct PngHeader {
  bool has_signature = false;  // at least 24 bytes that start with the PNG signature
  bool has_ihdr = false;       // chunk type "IHDR" at bytes 12 to 15
  uint32_t width = 0;
  uint32_t height = 0;
};
PngHeader read_png_header(std::string_view data);

// The envelope both package kinds share; other members are ignored, except the owner record that
// the stores add to market copies (never signed).
struct PackageEnvelope {
  std::string format;
  uint32_t schema_version = 0;
  std::string payload_b64;
  std::string sig_b64;
  std::optional<std::string> owner_account_id;
};
inline constexpr const char* kOwnerAccountKey = "ownerAccountId";

// The one rule of both stores for a market copy during an account's library sync: only copies the sync
// installed for that account follow its pinned list. What the user imported from a file (no owner, even a
// market package) and copies of another account are never touched.
inline bool market_copy_follows_sync(const std::optional<std::string>& owner, const std::optional<std::string>& syncing) {
  return owner.has_value() && owner == syncing;
}
// A market work id: 1 to 64 of A-Z, a-z, 0-9, "-" and "_".
bool is_market_work_id(std::string_view id);
// Market copies live in their own id space: "market." and the work id, a name no package id can take (package
// ids have no "."), so a copy never replaces or removes a package the user imported. None for a bad work id.
inline constexpr std::string_view kMarketCopyPrefix = "market.";
std::optional<std::string> market_copy_key(const std::optional<std::string>& work_id);
bool is_market_copy_key(std::string_view key);
// None when the text is not JSON by the strict rules, or a member is missing or of the wrong type.
std::optional<PackageEnvelope> read_package_envelope(std::string_view file, size_t max_bytes);

// The three ways a key setting can be wrong, named as one package kind reports them.
struct KeyMessages {
  const char* not_hex;
  const char* length;
  const char* not_a_point;
};
// The usable key, or the message of its problem.
std::variant<PublicKey, std::string> public_key_or_message(std::string_view text, const KeyMessages& messages);

// Lower-case hexadecimal SHA-256 of the bytes.
std::string sha256_hex(std::string_view bytes);

}  // namespace pawvella::packages
