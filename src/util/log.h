// Diagnostic lines on stderr, each with the product prefix.
#pragma once

#include <cstddef>
#include <string_view>

namespace pawvella {

inline constexpr std::string_view kLogPrefix = "[Pawvella] ";

// Writes "[Pawvella] " + text + "\n" with one write, so lines from threads never interleave.
void log_line(std::string_view text) noexcept;

// The bytes to stderr with write(2) alone, retried until written: safe in a signal handler.
void write_log_bytes(const char* data, size_t size) noexcept;

}  // namespace pawvella
