// The head of one HTTP/1.x request, read from the bytes received so far with bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pawvella::server {

struct RequestHead {
  std::string method;
  std::string path;   // percent-escapes kept; the query is cut off
  std::string query;  // the text after '?', escapes kept; empty when none
  int minor_version = 1;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  uint64_t content_length = 0;
  bool keep_alive = true;

  // The value of the first header of that (lower-case) name.
  [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

struct HeadLimits {
  size_t max_bytes = 16 * 1024;
  size_t max_headers = 64;
};

enum class HeadState { kIncomplete, kDone, kRefused };

struct HeadParse {
  HeadState state = HeadState::kIncomplete;
  size_t consumed = 0;  // bytes of the head, with its blank line, when done
  int status = 0;       // the refusal's status when refused
};

// Reads the head at the start of `data`. Refuses a head over the limits (431), a malformed one (400), a
// body without a length (411: chunked) and an encoded body (415) before any body byte is read.
[[nodiscard]] HeadParse parse_request_head(std::string_view data, const HeadLimits& limits, RequestHead& out);

// The value of a query parameter ("a=1&b=x%20y"), '+' and %XX escapes decoded; none when absent or
// malformed. The first one counts when a name is repeated.
[[nodiscard]] std::optional<std::string> query_param(std::string_view query, std::string_view name);

// The path with %XX escapes decoded; none when an escape is malformed or decodes to a NUL or a slash.
[[nodiscard]] std::optional<std::string> decode_path_segment(std::string_view text);

}  // namespace pawvella::server
