// Reading command arguments from their JSON text: the parsed arguments object, the descriptions of
// values met and kinds wanted, and the error texts of argument failures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella {

using ArgJson = nlohmann::ordered_json;

// The arguments as parsed: members keep their order, and keys that came twice in one object are
// remembered (the first value is kept), so record readers can refuse them.
struct ArgsDocument {
  ArgJson root;
  struct Duplicate {
    const ArgJson::object_t* object;  // the object that held the key twice
    std::string key;
    size_t members_before;  // distinct members the object had when the key came again
  };
  std::vector<Duplicate> duplicates;

  // The top-level member with this key, or null when absent or when the root is not an object.
  const ArgJson* member(std::string_view key) const;
  // The first known key that came twice in `object` after `members_seen` members, if any.
  const Duplicate* duplicate_in(const ArgJson& object, size_t members_seen) const;
};

// Parses the arguments text; an error text when it is not JSON.
std::variant<ArgsDocument, std::string> parse_args_document(std::string_view text);

// "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"", "null", "sequence", "map".
std::string describe_found(const ArgJson& value);

std::string invalid_type_detail(const ArgJson& found, std::string_view wanted);
std::string invalid_value_detail(const ArgJson& found, std::string_view wanted);
std::string missing_key_detail(std::string_view command, std::string_view key);
std::string bytes_payload_detail(std::string_view command, std::string_view key);
// "invalid args `{key}` for command `{command}`: {detail}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);

// A failed reading: the detail that follows "invalid args `{key}` for command `{command}`: ".
struct ArgFailure {
  std::string detail;
};

// Readers give the value, or the failure.
template <class T>
using ReadResult = std::variant<T, ArgFailure>;

ReadResult<bool> read_bool(const ArgJson& value);
ReadResult<double> read_f64(const ArgJson& value);
ReadResult<uint8_t> read_u8(const ArgJson& value);
ReadResult<uint32_t> read_u32(const ArgJson& value);
ReadResult<uint64_t> read_u64(const ArgJson& value);
ReadResult<std::string> read_string(const ArgJson& value);

}  // namespace pawvella
