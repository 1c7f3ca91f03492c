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

// Writes `bytes` to a new, randomly named temporary file (created exclusively, never through a planted name) in the same folder, flushes it to disk, renames it
// over `path` and flushes the folder. On any failure the old file is untouched, the temporary file is
// removed and the answer is an error text naming the step and the path.
std::optional<std::string> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                 const AtomicWriteOptions& options = {});

enum class LinkPolicy {
  kRefuse,  // a symbolic link at the path is not read (state files, keys, packages)
  kFollow,  // for files the user or the system may link (CA files, /etc/machine-id, user-dirs.dirs)
};

// 16 hex digits from the system's random source: temporary names nobody can plant in advance.
std::string random_temp_token();

// Reads a whole regular file; none when it cannot be opened or read, is larger than `max_bytes` (checked
// before reading), or is not a regular file. A FIFO, device or socket never blocks the read: it is
// skipped with a log line, as is a refused link.
std::optional<std::string> read_file(const std::filesystem::path& path, size_t max_bytes,
                                     LinkPolicy links = LinkPolicy::kRefuse);

}  // namespace pawvella
