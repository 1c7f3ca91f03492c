// The notes' Markdown backup and the recap receipt PNG, written as new files for the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "state_store/state_store.h"

namespace pawvella {

inline constexpr size_t kNotesMarkdownLimit = 524'288;
inline constexpr size_t kRecapPngLimit = 4'194'304;
// The longest padded Base64 text of kRecapPngLimit bytes.
inline constexpr size_t kRecapPngBase64Limit = (kRecapPngLimit + 2) / 3 * 4;
inline constexpr size_t kExportNameLimit = 1000;

using ExportAnswer = std::variant<std::filesystem::path, std::string>;

// "Pawvella-Notes-<seconds>.md" (or "-2" ...) in Downloads, else Desktop, else the legacy "backups".
ExportAnswer write_notes_markdown_export(const StateStore& store, std::string_view markdown);

// The receipt from Base64 (an optional "data:image/png;base64," in front) as "Pawvella-小票-<date>.png"
// in Downloads, else Desktop, else the legacy "exports"; the date is "today" unless a real calendar date.
ExportAnswer write_recap_png_export(const StateStore& store, std::string_view date_label, std::string_view png_base64);

// Padded standard Base64 only: no white space, no stray bits, the whole text consumed; none otherwise.
std::optional<std::string> decode_strict_base64(std::string_view text);

// "2025-03-07" form with a year 2020..2100 and a day that exists.
bool is_calendar_date_key(std::string_view key);

}  // namespace pawvella
