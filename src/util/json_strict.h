// JSON reading with the rules records and packages need: no duplicate keys, no byte-order mark,
// bounded depth and size, and whole numbers kept apart from fractions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

struct StrictJsonLimits {
  size_t max_bytes = 32 * 1024 * 1024;
  size_t max_depth = 64;
  bool allow_duplicate_keys = false;
  // Values of any kind (objects, arrays, members, items) in the whole text. Last, so limits written as
  // {bytes, depth, duplicates} keep their meaning.
  size_t max_values = SIZE_MAX;
};

// The parsed value or an error text ("duplicate key \"a\"", "byte-order mark", "nesting deeper than 64",
// "more than N values", "larger than N bytes", or the parser's own message).
std::variant<nlohmann::json, std::string> parse_json_strict(std::string_view text, const StrictJsonLimits& limits = {});
std::variant<nlohmann::ordered_json, std::string> parse_ordered_json_strict(std::string_view text,
                                                                            const StrictJsonLimits& limits = {});

}  // namespace pawvella
