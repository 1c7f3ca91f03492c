// State file names, the persistence lock, and the atomic and backed-up writes every state file goes through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "state_store/state_store.h"

namespace pawvella {

namespace state_file {
inline constexpr const char* kSettings = "settings.json";
inline constexpr const char* kWindowPos = "window_pos.json";
inline constexpr const char* kShop = "shop_state.json";
inline constexpr const char* kFishing = "fishing_state.json";
inline constexpr const char* kRestaurant = "restaurant_state.json";
inline constexpr const char* kRhythm = "rhythm_state.json";
inline constexpr const char* kNotes = "notes_state.json";
inline constexpr const char* kNotesWindowPos = "notes_window_pos.json";
inline constexpr const char* kActivity = "activity_state.json";
inline constexpr const char* kShelf = "shelf_state.json";
}  // namespace state_file

// The one lock every state-file write and healing rewrite holds for its whole multi-file operation.
std::mutex& persistence_lock();
// Process-wide counter for temporary names; the first value is 1.
uint64_t next_temp_counter();

// "x.json" -> "x.json.bak".
std::filesystem::path backup_path_of(const std::filesystem::path& path);
// "x.json" -> "x.json.<pid>.<counter>.<token>.tmp" (no ".<token>" when it is empty).
std::filesystem::path temp_path_of(const std::filesystem::path& path, uint64_t counter, std::string_view token = {});

// Where a write may go: our own data folders must be private; user folders (exports) are taken as they are.
enum class FolderRule { kPrivate, kAsIs };

// None when `dir` is not writable by other users, or was ours and is now 0700 (logged); else the error
// text, logged with the folder, and nothing may be saved there.
std::optional<std::string> check_private_folder(const std::filesystem::path& dir);

struct JsonObjectFile {
  std::string text;
  nlohmann::json value;  // an object
};

// Parses state text: no byte-order mark, no duplicate keys; the parser's message on failure.
std::variant<nlohmann::json, std::string> parse_state_json(std::string_view text);
// The file's text and object; none when missing, unreadable, not UTF-8, blank, not JSON or not an object.
std::optional<JsonObjectFile> read_json_object_file(FileOps& files, const std::filesystem::path& path);

// Temporary file, flush, rename, with direct-write fall-backs; an error text on failure.
[[nodiscard]] std::optional<std::string> write_file_atomic(FileOps& files, const std::filesystem::path& path,
                                                           std::string_view bytes,
                                                           FolderRule folder = FolderRule::kPrivate);
[[nodiscard]] std::optional<std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes);
// write_file_atomic under the persistence lock.
[[nodiscard]] std::optional<std::string> write_file_locked(FileOps& files, const std::filesystem::path& path,
                                                           std::string_view bytes,
                                                           FolderRule folder = FolderRule::kPrivate);
[[nodiscard]] std::optional<std::string> write_file_locked(const std::filesystem::path& path, std::string_view bytes);
// Refreshes the backup copy when due, then writes atomically. The caller holds the persistence lock.
[[nodiscard]] std::optional<std::string> write_state_with_backup(const StateStore& store,
                                                                 const std::filesystem::path& path,
                                                                 std::string_view bytes);

// true: removed; false: not there; a text: any other failure.
std::variant<bool, std::string> remove_dir_if_present(const std::filesystem::path& path);

}  // namespace pawvella
