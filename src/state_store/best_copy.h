// Best-copy loading: the four stored copies of a state file ranked by progress, and the healing rewrite.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "state_store/progress.h"
#include "state_store/state_files.h"

namespace pawvella {

// The four copies in their fixed order: app-data main, legacy main, app-data backup, legacy backup
// (a missing folder drops its two).
std::vector<std::filesystem::path> stored_copy_paths(const StatePaths& paths);
// The copies read_json_object_file accepts, in that order.
std::vector<JsonObjectFile> read_stored_copies(FileOps& files, const StatePaths& paths);

struct BestCopy {
  JsonObjectFile file;
  ProgressKey key{};
};
// The highest-ranked copy (earlier copies win ties), without healing.
std::optional<BestCopy> choose_best_copy(FileOps& files, const StatePaths& paths, KeyKind kind);

// The best copy's text, after rewriting every main file that is missing, rejected or ranked lower.
// Nothing is written (and no folder created) when no copy exists.
std::optional<std::string> load_best_copy(const StateStore& store, const StatePaths& paths, KeyKind kind);

// Loaders by file (ranked by the file's own key).
std::optional<std::string> load_newest_json(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_notes_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_activity_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_shelf_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_shop_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_fishing_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_restaurant_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_rhythm_state_file(const StateStore& store, const StatePaths& paths);
std::optional<std::string> load_notes_window_pos_file(const StateStore& store, const StatePaths& paths);

// The state wrappers: the best text of the store's own file, or none. Never fail.
std::optional<std::string> read_settings_json(const StateStore& store);
std::optional<std::string> read_shop_state(const StateStore& store);
std::optional<std::string> read_fishing_state(const StateStore& store);
std::optional<std::string> read_restaurant_state(const StateStore& store);
std::optional<std::string> read_rhythm_state(const StateStore& store);
std::optional<std::string> read_notes_state(const StateStore& store);
std::optional<std::string> read_activity_state(const StateStore& store);

}  // namespace pawvella
