// Reasons that reach the log: trimmed, without control characters, cut by characters.
#pragma once

#include <string>
#include <string_view>

namespace pawvella {

// Trims Unicode white space, drops C0 and C1 control characters and DEL, repairs bad UTF-8 and keeps
// at most `max_chars` characters.
std::string clean_reason(std::string_view text, size_t max_chars);

}  // namespace pawvella
