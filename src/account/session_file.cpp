#include "account/session_file.h"

#include <sodium.h>

#include "account/record_reader.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool valid_utf8(std::string_view text) {
  try {
    (void)nlohmann::json(std::string(text)).dump();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

std::optional<std::string> decode_base64(const std::string& text) {
  std::string out(text.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

std::string encode_base64(const std::string& bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

}  // namespace

bool has_visible_character(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (!is_unicode_space(c)) return true;
    i += length;
  }
  return false;
}

std::optional<LoadedSession> read_session_file(std::string_view text, const TokenProtector& protector) {
  auto parsed = parse_json_strict(text);
  if (!std::holds_alternative<nlohmann::json>(parsed)) return std::nullopt;
  const auto& value = std::get<nlohmann::json>(parsed);
  auto members = read_session_members(value);
  if (!members) return std::nullopt;

  RecordReader reader(value);
  std::string protected_text;
  std::string clear_token;
  const bool has_protected = reader.find("sessionTokenProtected") != nullptr;
  const bool has_clear = reader.find("sessionToken") != nullptr;
  reader.text(protected_text, "sessionTokenProtected");
  reader.text(clear_token, "sessionToken");
  if (!reader.ok() || (!has_protected && !has_clear)) return std::nullopt;

  LoadedSession loaded{std::move(*members), has_clear};
  if (has_protected) {
    auto blob = decode_base64(protected_text);
    if (!blob) return std::nullopt;
    auto opened = protector.unprotect(*blob);
    sodium_memzero(blob->data(), blob->size());
    if (!opened.bytes || !valid_utf8(*opened.bytes)) return std::nullopt;
    loaded.session.session_token = std::move(*opened.bytes);
  } else {
    loaded.session.session_token = std::move(clear_token);
  }
  sodium_memzero(clear_token.data(), clear_token.size());
  if (!has_visible_character(loaded.session.session_token) || !has_visible_character(loaded.session.user.id))
    return std::nullopt;
  return loaded;
}

FormattedSession format_session_file(const PersistedAccountSession& session, const TokenProtector& protector) {
  auto sealed = protector.protect(session.session_token);
  if (!sealed.bytes) return {std::nullopt, sealed.error};
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["sessionTokenProtected"] = encode_base64(*sealed.bytes);
  out["user"] = account_user_to_json(session.user);
  out["lastSyncAt"] = session.last_sync_at;
  out["syncCursor"] = sync_cursor_to_json(session.sync_cursor);
  append_cloud_progress(out, session.cloud);
  try {
    return {out.dump(2), {}};
  } catch (const nlohmann::json::exception& error) {
    return {std::nullopt, error.what()};
  }
}

}  // namespace pawvella
