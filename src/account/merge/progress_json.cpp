/*
 * Bounds progress JSON on the way in and writes it back as compact text. Texts go to the strict
 * parser with both limits, while values already in memory get only the depth walk.
 */
#include "account/merge/progress_json.h"

#include <utility>
#include <variant>
#include <vector>

namespace pawvella::merge {

StrictJsonLimits progress_json_limits() {
  StrictJsonLimits limits;
  limits.max_bytes = kProgressMaxBytes;
  limits.max_depth = kProgressMaxDepth;
  return limits;
}

std::optional<Json> parse_progress_json(std::string_view text) {
  auto parsed = parse_json_strict(text, progress_json_limits());
  if (auto* value = std::get_if<Json>(&parsed)) {
    if (value->is_discarded()) return std::nullopt;
    return std::move(*value);
  }
  return std::nullopt;
}

bool within_progress_depth(const Json& value, size_t max_depth) {
  std::vector<std::pair<const Json*, size_t>> pending{{&value, 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    // Only objects and arrays add depth: with a limit of 1, an object of plain numbers passes, but
    // one holding an empty array fails.
    if (depth + 1 > max_depth) return false;
    for (const Json& child : *node) pending.emplace_back(&child, depth + 1);
  }
  return true;
}

// The pointer leads into the given optional, which must outlive its use.
const Json* usable_copy(const std::optional<Json>& copy) {
  return copy && within_progress_depth(*copy) ? &*copy : nullptr;
}

bool is_usable_object(const Json& cloud) { return cloud.is_object() && within_progress_depth(cloud); }

std::string dump_progress_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace pawvella::merge
