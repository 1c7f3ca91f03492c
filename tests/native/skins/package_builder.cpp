/*
 * Turns a JSON description of a skin or keyboard into the text of a package file, valid by default
 * and broken in chosen ways on request. build_package starts from a default payload, applies the
 * row's overrides, expands "$" placeholders, encodes and signs the payload, then wraps it in an
 * envelope. Entries under "tamper" each alter one stage, so their effect depends on whether they
 * act before or after signing. The fixture document is read once and supplies both the signing
 * seeds and the public key. package_file is the short way in and adds no tampering.
 */
#include "package_builder.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "skins/package_codec.h"

namespace pawvella::testing {
namespace {

using nlohmann::ordered_json;
namespace codec = pawvella::packages;

// Two digits make one byte, so 64 digits give a 32-byte seed. The result is cut to the number of
// bytes actually decoded.
std::string from_hex(const std::string& hex) {
  std::string out(hex.size() / 2, '\0');
  size_t length = 0;
  sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(), hex.size(), nullptr, &length,
                 nullptr);
  out.resize(length);
  return out;
}

// The key pair is derived from the seed, so the same seed and message give the same signature each
// time. libsodium reads a full 32 bytes from the seed whatever the string's length, and
// build_package has to initialise the library first.
std::string sign_with_seed(const std::string& seed_hex, const std::string& message) {
  const std::string seed = from_hex(seed_hex);
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(public_key, secret_key, reinterpret_cast<const unsigned char*>(seed.data()));
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       secret_key);
  // The length is passed explicitly because a signature may contain zero bytes.
  return std::string(reinterpret_cast<const char*>(signature), sizeof signature);
}

// Builds only the start of a PNG: signature, chunk length, chunk type, width and height, followed
// by zeros. These fields take 24 bytes, so a smaller `total` is raised to 24. `chunk` must have
// exactly four characters.
std::string png_with_chunk(uint32_t width, uint32_t height, size_t total, const char* chunk) {
  std::string data(std::max<size_t>(total, 24), '\0');
  const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (size_t i = 0; i < 8; ++i) data[i] = static_cast<char>(signature[i]);
  // PNG stores numbers with the highest byte first, so a width of 64 becomes 00 00 00 40.
  const auto put32 = [&](size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) data[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
  };
  // An IHDR chunk has 13 bytes of data.
  put32(8, 13);
  data.replace(12, 4, chunk);
  put32(16, width);
  put32(20, height);
  return data;
}

std::string repeat(const std::string& unit, size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// Expands placeholders of the form "$tag:argument:argument". Text without a leading "$" and text
// with an unknown tag come back unchanged.
std::string expand_text(const std::string& value) {
  if (value.empty() || value[0] != '$') return value;
  std::vector<std::string> parts;
  std::stringstream stream(value.substr(1));
  for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
  const std::string& tag = parts[0];
  if (tag == "text") {
    // The search starts at 6, just past "$text:", and so finds the colon after the count. Taking
    // the rest of the original text keeps colons in the unit: "$text:3:a:b" gives "a:ba:ba:b".
    std::string unit = value.substr(value.find(':', 6) + 1);
    return repeat(unit, std::stoul(parts[1]));
  }
  if (tag == "zeros") return codec::encode_base64_standard(std::string(std::stoul(parts[1]), '\0'));
  if (tag == "png" || tag == "png-nopad" || tag == "png-noihdr" || tag == "data-png" || tag == "DATA-png") {
    const size_t x = parts[1].find('x');
    const auto width = static_cast<uint32_t>(std::stoul(parts[1].substr(0, x)));
    const auto height = static_cast<uint32_t>(std::stoul(parts[1].substr(x + 1)));
    // An optional third part sets the size in bytes, so "$png:64x64:100" yields 100 bytes before
    // encoding.
    const size_t total = parts.size() > 2 ? std::stoul(parts[2]) : 34;
    std::string b64 =
        codec::encode_base64_standard(png_with_chunk(width, height, total, tag == "png-noihdr" ? "IHDX" : "IHDR"));
    // 34 bytes encode to 48 characters ending in "==", so the default image shrinks to 46 here.
    if (tag == "png-nopad") b64.erase(b64.find_last_not_of('=') + 1);
    if (tag == "data-png") return "data:image/png;base64," + b64;
    if (tag == "DATA-png") return "DATA:image/png;base64," + b64;
    return b64;
  }
  return value;
}

// Walks arrays and objects recursively and expands string values only. Member names, numbers and
// the order of members stay as they are.
ordered_json expand_all(const ordered_json& value) {
  if (value.is_string()) return expand_text(value.get<std::string>());
  if (!value.is_structured()) return value;
  ordered_json out = value;
  for (auto& member : out) member = expand_all(member);
  return out;
}

// Any kind other than "skin" gets the keyboard payload, whose "v" is 2 for every schema version,
// while a skin's "v" follows the schema. Schema version 3 adds a work id, under a different member
// name for each kind.
ordered_json default_payload(const std::string& kind, uint32_t schema_version) {
  if (kind == "skin") {
    ordered_json payload = {{"v", schema_version},
                            {"id", "mint-cat"},
                            {"skinVersion", 2},
                            {"species", "cat"},
                            {"name", "薄荷猫"},
                            {"author", "Pawvella QA"},
                            {"description", "A test skin."},
                            {"createdAt", 1700000000},
                            {"allowRemix", false},
                            {"appearance", {{"fur", "#aabbcc"}, {"line", "#223344"}}},
                            {"assets", {{"headPngB64", "$png:64x64"}}}};
    if (schema_version == 3) payload["marketplaceSkinId"] = "mk-1";
    return payload;
  }
  ordered_json payload = {{"v", 2},
                          {"id", "clacky"},
                          {"keyboardVersion", 1},
                          {"name", "Clacky"},
                          {"author", "Pawvella QA"},
                          {"description", ""},
                          {"createdAt", 1700000000},
                          {"allowRemix", false},
                          {"appearance", {{"theme", "mint"}}},
                          {"assets", {{"leftAcrylicPngB64", "$png:64x64"}}}};
  if (schema_version == 3) payload["marketplaceId"] = "kb-1";
  return payload;
}

// Works on the text because a JSON object in memory cannot hold the same key twice: {"a":1} with
// another "a" of 2 becomes {"a":1,"a":2}. The text must end in "}" and already have a member, or
// the added comma would be out of place.
std::string with_member(const std::string& text, const std::string& key, const std::string& value_json) {
  return text.substr(0, text.size() - 1) + "," + ordered_json(key).dump() + ":" + value_json + "}";
}

// The fallback applies only when the key is absent. A key that is present with the wrong type,
// null included, makes get throw.
template <class T>
T tamper_or(const ordered_json& tamper, const char* key, T fallback) {
  auto it = tamper.find(key);
  return it == tamper.end() ? fallback : it->get<T>();
}

}  // namespace

const ordered_json& package_cases() {
  // Initialised on the first call and shared from then on. If loading throws, nothing is kept and
  // the next call tries again.
  static const ordered_json cases = [] {
    const char* root = std::getenv("PAWVELLA_SOURCE_DIR");
    std::ifstream file(std::string(root ? root : ".") + "/tests/fixtures/skins/package_cases.json");
    if (!file) throw std::runtime_error("package_cases.json not found");
    return ordered_json::parse(file);
  }();
  return cases;
}

std::string test_public_key_hex() { return package_cases()["testPublicKeyHex"].get<std::string>(); }

std::string png_bytes(uint32_t width, uint32_t height, size_t total) {
  return png_with_chunk(width, height, total, "IHDR");
}

ordered_json package_row(const std::string& kind, uint32_t schema_version, ordered_json payload, ordered_json tamper) {
  return {{"name", "built"}, {"kind", kind}, {"schemaVersion", schema_version}, {"payload", std::move(payload)},
          {"tamper", std::move(tamper)}};
}

std::string build_package(const ordered_json& row) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium unavailable");
  const ordered_json tamper = row.value("tamper", ordered_json::object());
  // A raw envelope is the complete result, so no other entry of the row has any effect.
  if (tamper.contains("envelopeRaw")) return tamper["envelopeRaw"].get<std::string>();
  const std::string kind = row["kind"].get<std::string>();
  const auto version = row["schemaVersion"].get<uint32_t>();
  ordered_json payload = default_payload(kind, version);
  const ordered_json overrides = row.value("payload", ordered_json::object());
  for (const auto& [key, value] : overrides.items()) {
    // An override replaces its whole top-level member without merging. An `assets` override
    // therefore drops the default image too.
    if (value == "$remove")
      payload.erase(key);
    else
      payload[key] = value;
  }
  std::string payload_text = tamper_or<std::string>(tamper, "rawPayload", expand_all(payload).dump());
  if (tamper.contains("duplicatePayloadKey")) {
    const auto key = tamper["duplicatePayloadKey"].get<std::string>();
    payload_text = with_member(payload_text, key, expand_all(payload[key]).dump());
  }
  std::string payload_b64 = tamper_or<std::string>(tamper, "payloadB64", codec::encode_base64_url(payload_text));
  // Added before signing, so the signature covers the suffix and only the encoding itself is
  // spoiled.
  payload_b64 += tamper_or<std::string>(tamper, "payloadSuffixSigned", "");
  // Version 2 is unsigned unless the row names a signer. Other versions use the test seed, and
  // "foreign" picks a different one.
  const std::string signer = tamper_or<std::string>(tamper, "signer", version != 2 ? "test" : "none");
  std::optional<std::string> sig;
  if (signer != "none") {
    // The signed message is a header line such as "PAWVELLA-KEYBOARD-V3" with its newline,
    // followed by the Base64 text of the payload, not the decoded bytes. "headerVersion" makes the
    // signed version differ from the one in the envelope.
    const std::string header = std::string(kind == "skin" ? "PAWVELLA-SKIN-V" : "PAWVELLA-KEYBOARD-V") +
                               std::to_string(tamper_or<uint32_t>(tamper, "headerVersion", version)) + "\n";
    const std::string seed = package_cases()[signer == "foreign" ? "foreignSeedHex" : "testSeedHex"].get<std::string>();
    sig = codec::encode_base64_url(sign_with_seed(seed, header + payload_b64)) +
          tamper_or<std::string>(tamper, "sigSuffix", "");
  }
  // Takes precedence over a computed signature and also gives one to a package that would have
  // none.
  if (tamper.contains("sigB64")) sig = tamper["sigB64"].get<std::string>();
  ordered_json envelope;
  envelope["format"] = tamper_or<std::string>(tamper, "format", kind == "skin" ? "pawvella-skin" : "pawvella-keyboard");
  envelope["schemaVersion"] = version;
  // Added after signing, so the payload in the envelope no longer matches what was signed.
  envelope["payloadB64"] = payload_b64 + tamper_or<std::string>(tamper, "payloadSuffixUnsigned", "");
  if (sig && !tamper_or<bool>(tamper, "omitSig", false)) envelope["sigB64"] = *sig;
  std::string text = envelope.dump();
  if (tamper.contains("duplicateEnvelopeKey")) {
    const auto key = tamper["duplicateEnvelopeKey"].get<std::string>();
    text = with_member(text, key, envelope[key].dump());
  }
  if (tamper.contains("padTo")) {
    // The added member costs 9 characters besides its filler, so padding a text of 300 to 1000
    // needs 691 spaces. "padTo" must be at least the current size plus 9, since the subtraction is
    // unsigned.
    const size_t filler = tamper["padTo"].get<size_t>() - text.size() - std::string(",\"pad\":\"\"").size();
    text = with_member(text, "pad", ordered_json(std::string(filler, ' ')).dump());
  }
  // Comes after the padding, so the mark adds three bytes on top of "padTo".
  if (tamper_or<bool>(tamper, "bom", false)) text = "\xEF\xBB\xBF" + text;
  return text;
}

std::string package_file(const std::string& kind, const std::string& id, uint32_t schema_version, ordered_json extra) {
  // Set last, so the `id` argument wins over one inside `extra`.
  extra["id"] = id;
  return build_package(package_row(kind, schema_version, std::move(extra)));
}

std::string b64(const std::string& bytes) { return codec::encode_base64_standard(bytes); }

std::vector<std::string> raw_ids(const ordered_json& list) {
  std::vector<std::string> ids;
  for (const auto& info : list) ids.push_back(info["rawId"].get<std::string>());
  return ids;
}

std::string case_key(const ordered_json& row) {
  const ordered_json tamper = row.value("tamper", ordered_json::object());
  // A key given by the row is returned untouched, which lets a case supply malformed key text.
  if (tamper.contains("key")) return tamper["key"].get<std::string>();
  std::string key = test_public_key_hex();
  if (tamper_or<bool>(tamper, "keyUpperSpaced", false)) {
    // toupper is defined only for unsigned char values and EOF, hence the cast.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "  " + key + "\n";
  }
  return key;
}

}  // namespace pawvella::testing
