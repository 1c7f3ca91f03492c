#include "cursor_skin/cursor_pack.h"

#include <limits>
#include <memory>
#include <optional>

#include <sodium.h>
#include <spng.h>

namespace pawvella {
namespace {

using nlohmann::json;

constexpr size_t kMaxBase64Length = 349'530;
constexpr size_t kMaxPngBytes = 262'144;
constexpr uint32_t kMaxPngSide = 256;
constexpr size_t kPngChunkLimit = 1 << 20;   // a zTXt or iCCP chunk cannot inflate past this
constexpr size_t kPngCacheLimit = 4 << 20;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Reads a whole number that fits the target type; fractions, negatives for unsigned and overflow fail.
template <typename T>
std::optional<T> read_integer(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        number > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
    return static_cast<T>(number);
  }
  return std::nullopt;
}

// A field of an object (by key) or of an array (by position); none when absent or null.
const json* field(const json& record, const char* key, size_t index) {
  if (record.is_object()) {
    auto found = record.find(key);
    return found == record.end() || found->is_null() ? nullptr : &*found;
  }
  return index < record.size() && !record[index].is_null() ? &record[index] : nullptr;
}

std::variant<CursorRolePayload, std::string> read_role(const json& value) {
  if (!value.is_object() && !value.is_array()) return std::string("roles: each role must be an object");
  CursorRolePayload role;
  const json* id = field(value, "id", 0);
  if (!id || !id->is_string()) return std::string("roles: id must be a string");
  role.id = id->get<std::string>();
  const json* hx = field(value, "hotspotX", 1);
  const json* hy = field(value, "hotspotY", 2);
  auto hotspot_x = hx ? read_integer<uint16_t>(*hx) : std::nullopt;
  auto hotspot_y = hy ? read_integer<uint16_t>(*hy) : std::nullopt;
  if (!hotspot_x || !hotspot_y) return std::string("roles: hotspotX and hotspotY must be unsigned 16-bit integers");
  role.hotspot_x = *hotspot_x;
  role.hotspot_y = *hotspot_y;
  const json* frames = field(value, "framesPngB64", 3);
  if (!frames || !frames->is_array()) return std::string("roles: framesPngB64 must be an array of strings");
  for (const json& frame : *frames) {
    if (!frame.is_string()) return std::string("roles: framesPngB64 must be an array of strings");
    role.frames_png_b64.push_back(frame.get<std::string>());
  }
  if (const json* jif = field(value, "jif", 4)) {
    auto number = read_integer<uint32_t>(*jif);
    if (!number) return std::string("roles: jif must be an unsigned 32-bit integer");
    role.jif = *number;
  }
  return role;
}

size_t utf8_length_at(std::string_view text, size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  const size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
  return std::min(length, text.size() - at);
}

uint32_t utf8_scalar(std::string_view text, size_t at, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(text[at + i])); };
  switch (length) {
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    default: return byte(0);
  }
}

bool is_unicode_space(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

uint32_t big_endian_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t length = utf8_length_at(text, begin);
    if (!is_unicode_space(utf8_scalar(text, begin, length))) break;
    begin += length;
  }
  size_t end = text.size();
  while (end > begin) {
    size_t start = end - 1;
    while (start > begin && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_unicode_space(utf8_scalar(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string first_scalars(std::string_view text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; n < count && at < text.size(); ++n) at += utf8_length_at(text, at);
  return std::string(text.substr(0, at));
}

std::variant<ApplyCursorSkinPayload, std::string> read_apply_cursor_skin_payload(const json& value) {
  if (!value.is_object() && !value.is_array()) return std::string("payload must be an object");
  ApplyCursorSkinPayload payload;
  const json* name = field(value, "packName", 0);
  if (!name || !name->is_string()) return std::string("packName must be a string");
  payload.pack_name = name->get<std::string>();
  if (const json* size = field(value, "sizePx", 1)) {
    auto number = read_integer<uint32_t>(*size);
    if (!number) return std::string("sizePx must be an unsigned 32-bit integer");
    payload.size_px = *number;
  }
  if (const json* bounce = field(value, "macClickBounce", 2)) {
    if (!bounce->is_boolean()) return std::string("macClickBounce must be a boolean");
    payload.mac_click_bounce = bounce->get<bool>();
  }
  if (const json* offset = field(value, "macOffset", 3)) {
    auto number = read_integer<int32_t>(*offset);
    if (!number) return std::string("macOffset must be a signed 32-bit integer");
    payload.mac_offset = *number;
  }
  const json* roles = field(value, "roles", 4);
  if (!roles || !roles->is_array()) return std::string("roles must be an array");
  for (const json& entry : *roles) {
    auto role = read_role(entry);
    if (auto* error = std::get_if<std::string>(&role)) return *error;
    payload.roles.push_back(std::move(std::get<CursorRolePayload>(role)));
  }
  return payload;
}

std::variant<CursorFrame, std::string> decode_cursor_frame(std::string_view base64, uint16_t hotspot_x,
                                                           uint16_t hotspot_y) {
  const std::string_view text = trim_unicode_space(base64);
  if (text.empty() || text.size() > kMaxBase64Length) {
    return "cursor frame base64 length out of bounds: " + std::to_string(text.size());
  }
  std::string png(text.size() / 4 * 3 + 3, '\0');
  size_t png_size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(png.data()), png.size(), text.data(), text.size(), nullptr,
                        &png_size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::string("invalid frame base64: not canonical padded standard Base64");
  }
  png.resize(png_size);
  if (png_size < 1 || png_size > kMaxPngBytes) return "cursor frame PNG size out of bounds: " + std::to_string(png_size);
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  if (png_size < 24 || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes)) {
    return std::string("cursor frame is not a valid PNG");
  }
  if (big_endian_u32(bytes + 8) < 13 || std::string_view(png).substr(12, 4) != "IHDR") {
    return std::string("cursor frame missing valid PNG IHDR chunk");
  }
  const uint32_t width = big_endian_u32(bytes + 16);
  const uint32_t height = big_endian_u32(bytes + 20);
  if (width < 1 || width > kMaxPngSide || height < 1 || height > kMaxPngSide) {
    return "cursor frame PNG dimensions out of bounds: " + std::to_string(width) + "x" + std::to_string(height);
  }

  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return std::string("failed to decode cursor PNG frame: out of memory");
  spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
  spng_set_chunk_limits(ctx.get(), kPngChunkLimit, kPngCacheLimit);
  size_t rgba_size = 0;
  int status = spng_set_png_buffer(ctx.get(), png.data(), png.size());
  if (status == 0) status = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &rgba_size);
  CursorFrame frame;
  if (status == 0) {
    frame.pixels.resize(rgba_size);
    status = spng_decode_image(ctx.get(), frame.pixels.data(), rgba_size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  spng_ihdr ihdr{};
  if (status == 0) status = spng_get_ihdr(ctx.get(), &ihdr);
  if (status != 0) return std::string("failed to decode cursor PNG frame: ") + spng_strerror(status);
  if (ihdr.width < 1 || ihdr.width > kMaxPngSide || ihdr.height < 1 || ihdr.height > kMaxPngSide ||
      rgba_size != static_cast<size_t>(ihdr.width) * ihdr.height * 4) {
    return "invalid decoded cursor frame dimensions: " + std::to_string(ihdr.width) + "x" + std::to_string(ihdr.height);
  }
  frame.width = ihdr.width;
  frame.height = ihdr.height;
  frame.hotspot_x = hotspot_x;
  frame.hotspot_y = hotspot_y;
  return frame;
}

}  // namespace pawvella
