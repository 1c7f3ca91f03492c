#include "manifest/asset_resolver.h"

#include <array>

namespace pawvella {
namespace {

constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};
constexpr std::array<TypeByExtension, 5> kTypes = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
}};

struct TypeByMagic {
  std::string_view magic;
  std::string_view type;
};
constexpr std::array<TypeByMagic, 6> kMagic = {{
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xFF\xD8\xFF", "image/jpeg"},
    {"GIF8", "image/gif"},
    {"<svg", "image/svg+xml"},
    {"<!DOCTYPE html", "text/html"},
    {"<html", "text/html"},
}};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Length of the valid UTF-8 sequence at `i`, or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

}  // namespace

std::string sanitize_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    if (const size_t n = utf8_sequence(bytes, i)) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      ++i;
    }
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return sanitize_utf8(out);
}

std::string asset_content_type(std::string_view path, std::string_view bytes) {
  for (const auto& [extension, type] : kTypes)
    if (ends_with(path, extension)) return std::string(type);
  for (const auto& [magic, type] : kMagic)
    if (bytes.substr(0, magic.size()) == magic) return std::string(type);
  return "application/octet-stream";
}

AssetResponse resolve_asset_request(const AssetStore& store, const SecurityPolicy& policy, std::string_view url,
                                    std::string_view origin, const ResolverLogSink& log) {
  const auto note = [&](ResolverLog level, const std::string& text) {
    if (log) log(level, text);
  };
  // 1. Cut at the first "?" or "#", then remove the origin in front.
  std::string_view raw = url.substr(0, url.find_first_of("?#"));
  if (raw.substr(0, origin.size()) == origin) raw.remove_prefix(origin.size());
  // 2. One trailing "/" goes, then percent-decoding.
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  // 3. The empty path stands for the index page.
  if (path.empty()) path = kIndexPage;
  else if (path.front() == '/') path.erase(0, 1);

  AssetResponse response;
  response.allow_origin = std::string(origin);
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on chained operator+ here.
  const auto key_for = [&](std::string_view stem, std::string_view suffix) {
    std::string key;
    key.reserve(1 + stem.size() + suffix.size());
    key.append("/").append(stem).append(suffix);
    return key;
  };
  const std::string candidates[] = {key_for(path, ""), key_for(path, ".html"), key_for(path, "/index.html"),
                                    key_for(kIndexPage, "")};
  std::optional<std::string> bytes;
  for (const std::string& key : candidates) {
    if ((bytes = store.get(key))) {
      response.key = key;
      break;
    }
    note(ResolverLog::kDebug, "asset " + key + " not found, trying the next form");
  }
  if (!bytes) {
    response.status = 500;
    response.content_type = "text/plain";
    response.body = std::string(kAssetNotFoundPrefix) + path;
    note(ResolverLog::kError, response.body);
    return response;
  }
  response.content_type = asset_content_type(response.key, *bytes);
  if (ends_with(response.key, ".html")) {
    const std::vector<std::string_view> hashes = store.page_hashes(response.key);
    response.policy = served_policy(policy.text, policy.style_exemption, hashes);
    response.body = insert_policy_meta(sanitize_utf8(*bytes), *response.policy);
  } else {
    response.body = std::move(*bytes);
  }
  return response;
}

}  // namespace pawvella
