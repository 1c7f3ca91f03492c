// UTF-8 text rules: Unicode white space, scalar counts and cuts, validity and repair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pawvella {

// Removes leading and trailing Unicode white space (the 25 White_Space code points) from UTF-8 text.
std::string_view trim_unicode(std::string_view text);
// Unicode scalar values in UTF-8 text.
size_t count_scalars(std::string_view text);
bool is_valid_utf8(std::string_view bytes);
// The first `count` scalar values of valid UTF-8 text.
std::string_view take_scalars(std::string_view text, size_t count);
// Each malformed sequence replaced by U+FFFD.
std::string replace_invalid_utf8(std::string_view bytes);

}  // namespace pawvella
