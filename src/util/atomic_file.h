// Whole-file writes that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace pawvella {

struct AtomicWriteOptions {
  mode_t mode = 0600;  // files holding user data are private
  bool create_parent = true;  // creates missing parent folders with mode 0700
};

// Writes `bytes` to a uniquely named temporary file in the same folder, flushes it to disk, renames it
// over `path` and flushes the folder. On any failure the old file is untouched, the temporary file is
// removed and the answer is an error text naming the step and the path.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                 const AtomicWriteOptions& options = {});

// Reads a whole file; none when it cannot be opened or read, or is larger than `max_bytes`.
std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes);

}  // namespace pawvella
