/*
 * Turns the bytes of a skin file into a verified package, or into the message of the first check
 * that fails. parse_skin_package drives the steps in a fixed order: envelope, version row,
 * signature, payload decoding, then the field and texture checks. The signature covers the
 * payload's Base64 text, so it is settled before that text is decoded. The remaining functions go
 * the other way, writing an envelope back to file text and building the record for pages. No state
 * is kept between calls.
 */
#include "skins/skin_package.h"

#include <algorithm>

#include "skins/json_fields.h"
#include "skins/package_codec.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

using packages::FieldReader;

constexpr std::array<std::string_view, 8> kSpecies = {"cat",    "frog",    "corgi",    "sheep",
                                                      "spider", "hamster", "capybara", "chinchilla"};

// What a schema version implies. The flags reach the verified package from this table, never from
// a member of the file.
struct VersionRow {
  uint32_t version;
  bool is_signed;
  bool is_official;
  bool is_marketplace;
};
// Version 2 is the one unsigned row, so check_signature is skipped for it and it counts as neither
// official nor marketplace. A new row also needs its own case in check_market_field, whose default
// branch holds the rule for version 4.
constexpr std::array<VersionRow, 4> kVersions = {{
    {1, true, true, false},
    {2, false, false, false},
    {3, true, false, true},
    {4, true, true, false},
}};

// Reads the members first and asks ok() afterwards, so a problem with one of them rejects the
// payload as a whole, without saying which. Ranges and lengths are left to check_payload.
std::optional<SkinPayload> read_payload(std::string_view bytes) {
  auto parsed = parse_json_strict(bytes, {.max_bytes = kMaxSkinFileBytes});
  if (!std::holds_alternative<nlohmann::json>(parsed)) return std::nullopt;
  const auto& json = std::get<nlohmann::json>(parsed);
  FieldReader reader(json);
  SkinPayload payload;
  payload.v = reader.u32("v");
  payload.id = reader.text("id");
  payload.skin_version = reader.u32("skinVersion", 1);
  payload.species = reader.text("species");
  payload.name = reader.text("name");
  payload.author = reader.text("author", "");
  payload.description = reader.text("description", "");
  payload.created_at = reader.i64("createdAt", 0);
  payload.marketplace_skin_id = reader.optional_text("marketplaceSkinId");
  payload.author_user_id = reader.optional_text("authorUserId");
  payload.allow_remix = reader.boolean("allowRemix", false);
  if (const nlohmann::json* appearance = reader.any("appearance", false)) payload.appearance = *appearance;
  // The nested object has its own reader, whose ok() must be asked separately from the outer one.
  // Textures are stored by their index in kSkinTextures, and an absent one leaves its slot empty.
  if (const nlohmann::json* assets = reader.any("assets", true)) {
    FieldReader textures(*assets);
    for (size_t i = 0; i < kSkinTextures.size(); ++i) payload.textures[i] = textures.optional_text(kSkinTextures[i].key);
    if (!textures.ok()) return std::nullopt;
  }
  if (!reader.ok()) return std::nullopt;
  return payload;
}

std::string signature_failure(uint32_t version) {
  return version == 3 ? "广场皮肤签名校验失败，文件可能已被篡改或来源不受信任"
                      : "皮肤包官方签名校验失败，文件可能已被修改或来源不受信任";
}

// Returns none on success. The key is examined first, so a bad key setting is reported as such and
// not blamed on the package.
std::optional<std::string> check_signature(const SignedSkinEnvelope& envelope, std::string_view public_key_hex) {
  auto key = packages::public_key_or_message(
      public_key_hex, {"客户端签名公钥配置异常", "客户端签名公钥长度异常", "客户端签名公钥无效"});
  if (auto* problem = std::get_if<std::string>(&key)) return *problem;
  auto signature = packages::decode_base64_url(packages::trim_unicode(envelope.sig_b64));
  if (!signature) return "皮肤包签名格式损坏";
  if (signature->size() != 64) return "皮肤包签名长度无效";
  // The header ties the version to the signature: for version 3 the signed bytes are
  // "PAWVELLA-SKIN-V3", a newline and the payload text. That text goes in exactly as the envelope
  // holds it; trimming happens only later, for decoding.
  const std::string header = "PAWVELLA-SKIN-V" + std::to_string(envelope.schema_version) + "\n";
  if (!packages::verify_package_signature(std::get<packages::PublicKey>(key), *signature, header, envelope.payload_b64))
    return signature_failure(envelope.schema_version);
  return std::nullopt;
}

// Relies on payload.v having been matched to a row of kVersions, which is why default can mean
// version 4. In versions 1, 2 and 4 the field's mere presence fails, even with an empty text; in
// version 3 a text of only white space counts as missing.
std::optional<std::string> check_market_field(const SkinPayload& payload) {
  const auto& market = payload.marketplace_skin_id;
  switch (payload.v) {
    case 1:
      if (market) return "v1 官方皮肤包不可包含广场字段";
      break;
    case 2:
      if (market) return "开放创作台自创皮肤包不可包含官方或广场绑定字段";
      break;
    case 3:
      if (!market || packages::trim_unicode(*market).empty()) return "广场皮肤缺少作品或归属账号标识";
      break;
    default:
      if (market) return "v4 官方定制皮肤包不可包含广场字段";
      break;
  }
  return std::nullopt;
}

std::optional<std::string> check_payload(const SkinPayload& payload) {
  if (auto market = check_market_field(payload)) return market;
  if (!is_valid_skin_id(payload.id)) return "皮肤包 ID 格式非法";
  if (payload.skin_version == 0) return "皮肤包版本号无效";
  if (std::find(kSpecies.begin(), kSpecies.end(), payload.species) == kSpecies.end())
    return "当前客户端暂不支持「" + payload.species + "」物种皮肤，请升级帕维客户端";
  // Counts scalars, not bytes, so 32 Chinese characters pass although they take 96 bytes in UTF-8.
  // Trimming makes a name of spaces count as 0, but the stored name stays untrimmed.
  const size_t name_length = packages::count_scalars(packages::trim_unicode(payload.name));
  if (name_length < 1 || name_length > 32) return "皮肤名称长度无效（需 1~32 个字符）";
  if (packages::count_scalars(payload.author) > 48) return "皮肤作者名过长";
  if (packages::count_scalars(payload.description) > 200) return "皮肤简介过长";
  // An appearance that was never set is a JSON null, so it fails here too.
  if (!payload.appearance.is_object()) return "皮肤外观参数缺失";
  for (size_t i = 0; i < kSkinTextures.size(); ++i)
    if (payload.textures[i])
      if (auto problem = check_skin_texture_png(kSkinTextures[i].label, *payload.textures[i])) return problem;
  return std::nullopt;
}

}  // namespace

// The id doubles as a file name and a store key. Without dots or separators it stays inside its
// folder and cannot collide with a "market." key. "a-1" passes; "-a1" and "A1" fail on their first
// character.
bool is_valid_skin_id(std::string_view text) {
  if (text.size() < 2 || text.size() > 48) return false;
  const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lower_or_digit(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return lower_or_digit(c) || c == '_' || c == '-'; });
}

std::optional<std::string> check_skin_texture_png(std::string_view label, std::string_view text) {
  const std::string name(label);
  text = packages::trim_unicode(text);
  if (text.empty()) return name + "贴图数据为空";
  const std::string too_large = name + "贴图体积超过上限（单张最大 1.5 MB）";
  // Bounds the text before any decoding work. The largest image, 1,572,864 bytes, needs 2,097,152
  // characters, and the limit allows 32 more. Those could decode to 24 extra bytes, so the decoded
  // size is checked again below.
  if (text.size() > kMaxSkinTextureTextBytes) return too_large;
  auto data = packages::decode_base64_standard(text);
  if (!data) return name + "贴图 Base64 编码损坏";
  if (data->size() > kMaxSkinTextureBytes) return too_large;
  const packages::PngHeader header = packages::read_png_header(*data);
  if (!header.has_signature || !header.has_ihdr) return name + "贴图不是有效的 PNG 文件";
  // Only the header's dimensions are looked at; the pixel data is not decoded. 1 and 1024 pass, 0
  // and 1025 fail.
  const auto in_range = [](uint32_t n) { return n >= 1 && n <= kMaxSkinTexturePixels; };
  if (!in_range(header.width) || !in_range(header.height))
    return name + "贴图尺寸（" + std::to_string(header.width) + "×" + std::to_string(header.height) +
           "）超出限制（最大 1024×1024）";
  return std::nullopt;
}

std::variant<VerifiedSkinPackage, std::string> parse_skin_package(std::string_view file,
                                                                  std::string_view public_key_hex) {
  if (file.empty()) return std::string("皮肤文件为空");
  if (file.size() > kMaxSkinFileBytes) return std::string("皮肤包体积超过上限（最大 4 MB）");
  auto envelope = packages::read_package_envelope(file, kMaxSkinFileBytes);
  if (!envelope) return std::string("不是有效的 .pavoskin 皮肤包文件");
  if (envelope->format != kSkinFormatTag) return std::string("皮肤包格式标识不匹配，请确认选择的是帕维定制皮肤文件");
  const auto row = std::find_if(kVersions.begin(), kVersions.end(),
                                [&](const VersionRow& r) { return r.version == envelope->schema_version; });
  if (row == kVersions.end())
    return "暂不支持此皮肤包版本（v" + std::to_string(envelope->schema_version) + "），请升级帕维到最新版本后再试";
  if (row->is_signed)
    if (auto problem = check_signature(*envelope, public_key_hex)) return *problem;
  auto bytes = packages::decode_base64_url(packages::trim_unicode(envelope->payload_b64));
  if (!bytes) return std::string("皮肤包内容解码失败");
  auto payload = read_payload(*bytes);
  if (!payload) return std::string("皮肤包配置数据损坏");
  // check_payload picks its rules by payload.v while the signature step used the envelope's
  // version, so the two must agree before it runs.
  if (payload->v != envelope->schema_version)
    return "皮肤内容版本不兼容（v" + std::to_string(payload->v) + " / v" + std::to_string(envelope->schema_version) +
           "），请升级帕维客户端";
  if (auto problem = check_payload(*payload)) return *problem;
  // `row` points into the constant table, so its flags can still be read after the envelope has
  // been moved out.
  return VerifiedSkinPackage{std::move(*envelope), std::move(*payload), row->is_official, row->is_marketplace};
}

// The owner key is written only when there is an owner, so a user's own file gains no extra
// member. ordered_json keeps the keys in the order they are set here.
std::string serialize_skin_envelope(const SignedSkinEnvelope& envelope) {
  nlohmann::ordered_json json;
  json["format"] = envelope.format;
  json["schemaVersion"] = envelope.schema_version;
  json["payloadB64"] = envelope.payload_b64;
  json["sigB64"] = envelope.sig_b64;
  if (envelope.owner_account_id) json[packages::kOwnerAccountKey] = *envelope.owner_account_id;
  return json.dump(2);
}

nlohmann::ordered_json build_custom_skin_info(const SkinPayload& payload, bool is_official, bool is_marketplace,
                                              uint64_t imported_at, std::string_view stored_id) {
  // A market copy stored as "market.w1" gets the id "custom:market.w1" and the rawId "market.w1";
  // its package id then appears nowhere in the record.
  const std::string id(stored_id.empty() ? std::string_view(payload.id) : stored_id);
  nlohmann::ordered_json info;
  info["id"] = "custom:" + id;
  info["rawId"] = id;
  info["skinVersion"] = payload.skin_version;
  info["species"] = payload.species;
  info["name"] = payload.name;
  info["author"] = payload.author;
  info["description"] = payload.description;
  info["createdAt"] = payload.created_at;
  info["importedAt"] = imported_at;
  info["isOfficial"] = is_official;
  info["isMarketplace"] = is_marketplace;
  info["marketplaceSkinId"] = payload.marketplace_skin_id ? nlohmann::ordered_json(*payload.marketplace_skin_id) : nullptr;
  info["allowRemix"] = payload.allow_remix;
  info["appearance"] = nlohmann::ordered_json(payload.appearance);
  nlohmann::ordered_json assets = nlohmann::ordered_json::object();
  for (size_t i = 0; i < kSkinTextures.size(); ++i)
    if (payload.textures[i]) assets[kSkinTextures[i].key] = *payload.textures[i];
  info["assets"] = std::move(assets);
  return info;
}

}  // namespace pawvella
