// What a JSON body holds at least, counted as its bytes arrive, so a body past its value or depth budget
// is refused before the rest of it is read. Lower bounds only: a body it passes may still be refused by
// the parser, and one it refuses is past its budget or not JSON.
#pragma once

#include <cstddef>
#include <string_view>

namespace pawvella::server {

class BodyScan {
 public:
  BodyScan(size_t max_values, size_t max_depth) : max_values_(max_values), max_depth_(max_depth) {}

  // False once the bytes so far hold more values or deeper nesting than allowed.
  [[nodiscard]] bool feed(std::string_view bytes);

 private:
  size_t max_values_;
  size_t max_depth_;
  size_t commas_ = 0;  // every comma adds one value to its container: values >= commas + 1
  size_t opens_ = 0;   // every object or array is a value
  size_t depth_ = 0;
  bool in_string_ = false;
  bool escaped_ = false;
};

}  // namespace pawvella::server
