// File helpers shared by the skin and keyboard stores.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pawvella {

// Last-modified time in whole seconds since the Unix epoch; 0 when unreadable or before 1970.
uint64_t file_modified_secs(const std::filesystem::path& path);
struct RemoveResult {
  bool removed = false;               // a file was there and is gone
  std::optional<std::string> error;  // the system's error text; a missing file is not an error
};
RemoveResult remove_file(const std::filesystem::path& path);
// Current Unix time in whole seconds, 0 before the epoch.
uint64_t unix_now_secs();

}  // namespace pawvella
