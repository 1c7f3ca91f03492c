/*
 * Picks the copy of a state file with the most progress and answers its text. The copies are read
 * in a fixed order, ranked by a key, and a load then takes the persistence lock and rewrites the
 * main files that fall behind the winner. The public loaders differ only in where the paths and
 * the ranking kind come from, so changes to the healing belong in load_best_copy.
 */
#include "state_store/best_copy.h"

namespace pawvella {
namespace {

// The ranking kind follows from the file name, so a read wrapper has to name only its file.
std::optional<std::string> load_file(const StateStore& store, const char* file_name) {
  return load_best_copy(store, store.paths(file_name), key_kind_of_file(file_name));
}

}  // namespace

// Both mains come before both backups because choose_best_copy keeps the earlier copy on a tie.
// With only a legacy folder the list is the legacy main, then its backup; with neither folder it
// is empty and nothing is loaded.
std::vector<std::filesystem::path> stored_copy_paths(const StatePaths& paths) {
  std::vector<std::filesystem::path> out;
  if (paths.app_data) out.push_back(*paths.app_data);
  if (paths.legacy) out.push_back(*paths.legacy);
  if (paths.app_data) out.push_back(backup_path_of(*paths.app_data));
  if (paths.legacy) out.push_back(backup_path_of(*paths.legacy));
  return out;
}

std::vector<JsonObjectFile> read_stored_copies(FileOps& files, const StatePaths& paths) {
  std::vector<JsonObjectFile> out;
  for (const auto& path : stored_copy_paths(paths)) {
    // A copy the reader rejects is left out without an error, so a damaged main leaves the choice
    // to the other copies.
    if (auto copy = read_json_object_file(files, path)) out.push_back(std::move(*copy));
  }
  return out;
}

std::optional<BestCopy> choose_best_copy(FileOps& files, const StatePaths& paths, KeyKind kind) {
  std::optional<BestCopy> best;
  for (auto& copy : read_stored_copies(files, paths)) {
    // The key is taken before the move below empties the copy.
    const ProgressKey key = progress_key(kind, copy.value);
    if (!best || key > best->key) best = BestCopy{std::move(copy), key};
  }
  return best;
}

std::optional<std::string> load_best_copy(const StateStore& store, const StatePaths& paths, KeyKind kind) {
  std::optional<BestCopy> best = choose_best_copy(store.files(), paths, kind);
  if (!best) return std::nullopt;
  std::lock_guard lock(persistence_lock());
  // Re-read under the lock: a save that landed since the first pass is kept unless it ranks lower.
  for (const auto& main : {paths.app_data, paths.legacy}) {
    if (!main) continue;
    const std::optional<JsonObjectFile> current = read_json_object_file(store.files(), *main);
    // Equal rank is enough to skip the write, so a load that finds both mains up to date rewrites
    // neither. A failed rewrite is dropped and the caller still gets a text.
    if (current && progress_key(kind, current->value) >= best->key) continue;
    (void)write_state_with_backup(store, *main, best->file.text);
  }
  return std::move(best->file.text);
}

// From here to the window position the caller gives the paths and each loader fixes the ranking;
// the read wrappers after them take both from the store and the file name.
std::optional<std::string> load_newest_json(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kUpdatedAt);
}
std::optional<std::string> load_notes_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kNotes);
}
std::optional<std::string> load_activity_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kActivity);
}
std::optional<std::string> load_shelf_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kShelf);
}
std::optional<std::string> load_shop_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kShop);
}
std::optional<std::string> load_fishing_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kFishing);
}
std::optional<std::string> load_restaurant_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kRestaurant);
}
std::optional<std::string> load_rhythm_state_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kRhythm);
}
std::optional<std::string> load_notes_window_pos_file(const StateStore& store, const StatePaths& paths) {
  return load_best_copy(store, paths, KeyKind::kUpdatedAt);
}

std::optional<std::string> read_settings_json(const StateStore& store) {
  return load_file(store, state_file::kSettings);
}
std::optional<std::string> read_shop_state(const StateStore& store) { return load_file(store, state_file::kShop); }
std::optional<std::string> read_fishing_state(const StateStore& store) {
  return load_file(store, state_file::kFishing);
}
std::optional<std::string> read_restaurant_state(const StateStore& store) {
  return load_file(store, state_file::kRestaurant);
}
std::optional<std::string> read_rhythm_state(const StateStore& store) { return load_file(store, state_file::kRhythm); }
std::optional<std::string> read_notes_state(const StateStore& store) { return load_file(store, state_file::kNotes); }
std::optional<std::string> read_activity_state(const StateStore& store) {
  return load_file(store, state_file::kActivity);
}

}  // namespace pawvella
