// Files for the user's eyes: the user backup, and export files that never overwrite an existing file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "state_store/state_store.h"

namespace pawvella {

inline constexpr size_t kUserBackupLimit = 1'048'576;

// Downloads, else Desktop, else `legacy_sub` inside the legacy folder; none when no folder is known.
std::optional<std::filesystem::path> user_export_folder(const StoreFolders& folders, std::string_view legacy_sub);

// "Pawvella-Backup-20250301-070509.json" for that UTC time (Unix seconds; earlier than 0 counts as 0).
std::string user_backup_file_name(int64_t unix_seconds);

// Writes the backup text (re-indented, members sorted) into Downloads, else Desktop, else the legacy
// folder's "backups"; the file's path or an error text.
std::variant<std::filesystem::path, std::string> write_user_backup_export(const StateStore& store,
                                                                          std::string_view text);

// Creates "<stem>.<ext>", else "<stem>-2.<ext>" ... "<stem>-<limit>.<ext>" in `folder` with the bytes;
// the created path or an error text.
std::variant<std::filesystem::path, std::string> create_export_file(FileOps& files, const std::filesystem::path& folder,
                                                                    std::string_view stem, std::string_view extension,
                                                                    std::string_view bytes, size_t name_limit);

}  // namespace pawvella
