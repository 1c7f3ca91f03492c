#include "http/body_scan.h"

#include <cstring>

namespace pawvella::server {

bool BodyScan::feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end) {
    if (in_string_) {
      if (escaped_) {
        escaped_ = false;
        ++at;
        continue;
      }
      // Inside a string only a quote or a backslash matters; skip to the first of them.
      const auto* quote = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)));
      const char* limit = quote ? quote : end;
      const auto* slash = static_cast<const char*>(std::memchr(at, '\\', static_cast<size_t>(limit - at)));
      if (slash) {
        escaped_ = true;
        at = slash + 1;
      } else if (quote) {
        in_string_ = false;
        at = quote + 1;
      } else {
        at = end;
      }
      continue;
    }
    // Outside strings: one branch per byte, and the budget checked only where it can grow.
    while (at < end) {
      const char c = *at++;
      if (c == ',') {
        if (++commas_ >= max_values_) return false;  // values >= commas + 1
      } else if (c == '{' || c == '[') {
        if (++opens_ > max_values_ || ++depth_ > max_depth_) return false;
      } else if (c == '}' || c == ']') {
        if (depth_ > 0) --depth_;
      } else if (c == '"') {
        in_string_ = true;
        break;
      }
    }
  }
  return true;
}

}  // namespace pawvella::server
