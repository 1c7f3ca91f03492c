// A search text as a LIKE pattern that matches it anywhere, literally: the pattern's wildcards and the
// escape character in the text are escaped with '\' (use "LIKE ? ESCAPE '\'").
#pragma once

#include <string>
#include <string_view>

namespace pawvella::server {

[[nodiscard]] inline std::string like_contains(std::string_view text) {
  std::string out = "%";
  for (const char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('%');
  return out;
}

}  // namespace pawvella::server
