/*
 * Takes a keyboard package from raw bytes to a parsed structure, answering either that structure
 * or the text of the first problem found. The envelope is read first, its version decides whether
 * a signature is required, and after that the inner payload is decoded, parsed and checked.
 * Nothing here keeps state. A fresh import and the load of a stored file both go through the same
 * checks, so a file altered on disk is judged again at the next start.
 */
#include "skins/keyboard_package.h"

#include <algorithm>

#include "skins/json_fields.h"
#include "skins/package_codec.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

using packages::FieldReader;

// Optional in an image text. The match is exact, so a data URL of another media type keeps its
// prefix and then fails as Base64.
constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";

// Answers none when the JSON or one of its fields is bad. The reader collects field failures, so
// one ok() at the end covers what was read through it; the assets object has its own reader and
// needs its own check.
std::optional<KeyboardPayload> read_payload(std::string_view bytes) {
  auto parsed = parse_json_strict(bytes, {.max_bytes = kMaxKeyboardFileBytes});
  if (!std::holds_alternative<nlohmann::json>(parsed)) return std::nullopt;
  const auto& json = std::get<nlohmann::json>(parsed);
  FieldReader reader(json);
  KeyboardPayload payload;
  payload.v = reader.u32("v");
  payload.id = reader.text("id");
  payload.keyboard_version = reader.u32("keyboardVersion", 1);
  payload.name = reader.text("name");
  payload.author = reader.text("author", "");
  payload.description = reader.text("description", "");
  payload.created_at = reader.i64("createdAt", 0);
  payload.marketplace_id = reader.optional_text("marketplaceId");
  payload.author_user_id = reader.optional_text("authorUserId");
  payload.allow_remix = reader.boolean("allowRemix", false);
  // Without this member the appearance stays a null JSON value, which parse_keyboard_package
  // refuses because it is not an object.
  if (const nlohmann::json* appearance = reader.any("appearance", true)) payload.appearance = *appearance;
  if (const nlohmann::json* assets = reader.any("assets", true)) {
    FieldReader images(*assets);
    for (size_t i = 0; i < kAcrylicImages.size(); ++i) payload.images[i] = images.optional_text(kAcrylicImages[i].key);
    if (!images.ok()) return std::nullopt;
  }
  if (!reader.ok()) return std::nullopt;
  return payload;
}

}  // namespace

// The id becomes a file name in the store, so path separators, dots and capitals are refused. It
// has 1 to 48 characters and starts with a lower-case letter or a digit: "k-1_a" passes, "-k1" and
// "K1" do not.
bool is_valid_keyboard_id(std::string_view text) {
  if (text.empty() || text.size() > 48) return false;
  const auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!lower_or_digit(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [&](char c) { return lower_or_digit(c) || c == '_' || c == '-'; });
}

// None means the signature holds; otherwise the text of the problem. The key is judged first, so a
// bad key is reported whatever the signature looks like.
std::optional<std::string> verify_keyboard_signature(std::string_view public_key_hex, std::string_view payload_b64,
                                                     std::string_view sig_b64) {
  auto key = packages::public_key_or_message(public_key_hex,
                                             {"键盘验签公钥格式无效", "键盘验签公钥长度无效", "键盘验签公钥无法解析"});
  if (auto* problem = std::get_if<std::string>(&key)) return *problem;
  auto signature = packages::decode_base64_url(packages::trim_unicode(sig_b64));
  if (!signature) return "键盘签名编码无效";
  if (signature->size() != 64) return "键盘签名长度无效";
  // The signature covers this prefix joined to the payload's Base64 text, not the decoded bytes.
  // The text is taken as it stands in the envelope, so a change to its outer whitespace alone
  // breaks the signature.
  if (!packages::verify_package_signature(std::get<packages::PublicKey>(key), *signature, "PAWVELLA-KEYBOARD-V3\n",
                                          payload_b64))
    return "键盘包签名校验失败（文件已被篡改或来源无效）";
  return std::nullopt;
}

std::optional<std::string> check_acrylic_png(std::string_view text, std::string_view label) {
  const std::string name(label);
  text = packages::trim_unicode(text);
  if (text.size() >= kDataUrlPrefix.size() && text.substr(0, kDataUrlPrefix.size()) == kDataUrlPrefix)
    text.remove_prefix(kDataUrlPrefix.size());
  auto data = packages::decode_base64_standard(text);
  if (!data) return name + " PNG Base64 编码无效";
  if (data->size() > kMaxAcrylicBytes) return name + " 贴图体积超过 512 KB 上限";
  const packages::PngHeader header = packages::read_png_header(*data);
  if (!header.has_signature) return name + " 不是有效的 PNG 图片";
  if (!header.has_ihdr) return name + " PNG 文件头无效";
  const auto in_range = [](uint32_t n) { return n >= 1 && n <= kMaxAcrylicPixels; };
  if (!in_range(header.width) || !in_range(header.height)) {
    const std::string limit = std::to_string(kMaxAcrylicPixels);
    return name + " 尺寸(" + std::to_string(header.width) + "x" + std::to_string(header.height) + ")超过 " + limit +
           "x" + limit + " 上限";
  }
  return std::nullopt;
}

std::variant<ParsedKeyboardPackage, std::string> parse_keyboard_package(std::string_view file,
                                                                        std::string_view public_key_hex) {
  if (file.empty() || file.size() > kMaxKeyboardFileBytes) return std::string("键盘文件体积无效（最大 2 MB）");
  auto envelope = packages::read_package_envelope(file, kMaxKeyboardFileBytes);
  if (!envelope) return std::string("不是有效的 .pavokb 键盘包");
  if (envelope->format != kKeyboardFormatTag) return "不支持的文件格式：" + envelope->format;
  if (envelope->schema_version != 2 && envelope->schema_version != 3)
    return "不支持的键盘协议版本：v" + std::to_string(envelope->schema_version);
  // Version 2 passes unsigned, and a signature it carries is not looked at. Version 3 is verified
  // before its payload is decoded.
  if (envelope->schema_version == 3) {
    if (packages::trim_unicode(envelope->sig_b64).empty()) return std::string("广场键盘包缺少官方签名");
    if (auto problem = verify_keyboard_signature(public_key_hex, envelope->payload_b64, envelope->sig_b64))
      return *problem;
  }
  auto bytes = packages::decode_base64_url(packages::trim_unicode(envelope->payload_b64));
  if (!bytes) return std::string("键盘包 payload Base64 解码失败");
  auto payload = read_payload(*bytes);
  if (!payload) return std::string("键盘包内容 JSON 格式无效");
  if (!is_valid_keyboard_id(payload->id)) return std::string("键盘 ID 格式无效");
  if (packages::trim_unicode(payload->name).empty()) return std::string("键盘名称不能为空");
  if (!payload->appearance.is_object()) return std::string("键盘外观配置无效");
  for (size_t i = 0; i < kAcrylicImages.size(); ++i) {
    const auto& image = payload->images[i];
    // A blank image text counts as no image and is not an error.
    if (image && !packages::trim_unicode(*image).empty())
      if (auto problem = check_acrylic_png(*image, kAcrylicImages[i].label)) return *problem;
  }
  return ParsedKeyboardPackage{envelope->schema_version, std::move(*payload), std::move(envelope->owner_account_id)};
}

}  // namespace pawvella
