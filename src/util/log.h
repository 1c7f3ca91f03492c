// Diagnostic lines on stderr, each with the product prefix.
#pragma once

#include <string_view>

namespace pawvella {

inline constexpr std::string_view kLogPrefix = "[Pawvella] ";

// Writes "[Pawvella] " + text + "\n" with one write, so lines from threads never interleave.
void log_line(std::string_view text) noexcept;

}  // namespace pawvella
