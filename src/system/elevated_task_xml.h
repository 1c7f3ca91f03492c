// The task definition of the elevated logon task, as the task scheduler reads it: UTF-16
// little-endian behind a byte-order mark. Only systems with such a scheduler register it.
#pragma once

#include <string>
#include <string_view>

namespace pawvella {

inline constexpr const char* kElevatedTaskName = "PawvellaAutostartElevated";

// The document's text (UTF-8) for the program path: trimmed, surrounding quotes stripped, escaped.
std::string elevated_task_document(std::string_view executable_path);
// The same encoded for the file: FF FE, then UTF-16LE.
std::string elevated_task_file_bytes(std::string_view executable_path);

}  // namespace pawvella
