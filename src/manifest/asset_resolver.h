// Answers a request under the page scheme from the embedded asset store (pure: no Qt, no disk).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/asset_store.h"
#include "manifest/security_policy.h"

namespace pawvella {

inline constexpr std::string_view kAssetNotFoundPrefix = "asset not found: ";

struct AssetResponse {
  int status = 200;  // 200, or 500 when nothing was found
  std::string body;  // HTML pages carry their policy as a meta tag
  std::string content_type;
  std::optional<std::string> policy;  // HTML pages only
  std::string allow_origin;           // the page origin of the web view that asked
  std::string key;                    // the entry that answered, empty on failure
};

// Debug lines are the fall-backs; error lines are the failures.
enum class ResolverLog { kDebug, kError };
using ResolverLogSink = std::function<void(ResolverLog level, std::string_view text)>;

AssetResponse resolve_asset_request(const AssetStore& store, const SecurityPolicy& policy, std::string_view url,
                                    std::string_view origin, const ResolverLogSink& log = {});

// The content type by file name, else by the first bytes, else "application/octet-stream".
std::string asset_content_type(std::string_view path, std::string_view bytes);

// Percent-decodes; invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode(std::string_view text);
std::string sanitize_utf8(std::string_view bytes);

}  // namespace pawvella
