/*
 * Loads and saves the shelf's record, publishes how many items it holds and deletes old clip files
 * that no record mentions. A save writes first, then publishes the count, then gathers references
 * from the stored copies and the new payload, and prunes last. Start-up follows the same path with
 * a different minimum age. Counting and reference gathering share one walk over the record, so
 * they agree on what an item is.
 */
#include "file_shelf/shelf_store.h"

#include <sys/stat.h>

#include <system_error>

#include <nlohmann/json.hpp>

#include "file_recycle/recycle_guard.h"
#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace fs = std::filesystem;
namespace {

using json = nlohmann::json;

// Calls `fn` for each item with a non-blank string path and passes over everything of another
// shape. Repeated paths are visited each time.
template <class Fn>
void for_each_item_path(const json& record, Fn fn) {
  if (!record.is_object()) return;
  const auto items = record.find("items");
  if (items == record.end() || !items->is_array()) return;
  for (const json& item : *items) {
    if (!item.is_object()) continue;
    const auto path = item.find("path");
    if (path == item.end() || !path->is_string()) continue;
    const std::string& text = path->get_ref<const std::string&>();
    if (!trim_unicode(text).empty()) fn(text);
  }
}

// With exceptions off, bad text gives a discarded value. It is not an object, so the walk finds no
// items.
json parse_or_null(std::string_view text) { return json::parse(text, nullptr, false); }

void add_keys(const json& record, std::set<std::string>& keys) {
  // Must use the same normalization as the lookup in prune_shelf_clips, or clips in use would look
  // unreferenced.
  for_each_item_path(record, [&](const std::string& path) { keys.insert(normalize_path_separators(path)); });
}

void prune_if_present(const StateStore& store, const std::set<std::string>& referenced, std::chrono::seconds age) {
  if (auto folder = existing_clip_folder(store))
    (void)prune_shelf_clips(*folder, referenced, age, std::chrono::system_clock::now());
}

}  // namespace

uint64_t count_shelf_items(std::string_view text) {
  // Counts repeats: two items with one path make 2 here but a single key in
  // collect_shelf_item_paths.
  uint64_t count = 0;
  for_each_item_path(parse_or_null(text), [&](const std::string&) { ++count; });
  return count;
}

std::set<std::string> collect_shelf_item_paths(std::string_view text) {
  std::set<std::string> keys;
  add_keys(parse_or_null(text), keys);
  return keys;
}

std::set<std::string> stored_shelf_item_paths(const StateStore& store) {
  std::set<std::string> keys;
  for (const JsonObjectFile& copy : read_stored_copies(store.files(), store.paths(state_file::kShelf)))
    add_keys(copy.value, keys);
  return keys;
}

uint64_t prune_shelf_clips(const fs::path& folder, const std::set<std::string>& referenced, std::chrono::seconds age,
                           std::chrono::system_clock::time_point now) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return 0;
  const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  uint64_t deleted = 0;
  for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const fs::path& path = it->path();
    // Only names starting with "clip_" are candidates; other files in the folder are left alone.
    if (path.filename().string().rfind("clip_", 0) != 0) continue;
    struct stat own {};
    // lstat keeps links and folders out, whatever they are called.
    if (::lstat(path.c_str(), &own) != 0 || !S_ISREG(own.st_mode)) continue;
    if (referenced.count(normalize_path_separators(path.string()))) continue;
    // A file time in the future counts as age 0. With now at 1000, a time of 400 and a minimum age
    // of 600, the age is exactly 600 and the file goes.
    const int64_t file_age = now_s > own.st_mtim.tv_sec ? now_s - own.st_mtim.tv_sec : 0;
    if (file_age < age.count()) continue;
    std::error_code removed;
    // A file that cannot be removed is not counted, and the loop continues.
    if (fs::remove(path, removed)) ++deleted;
  }
  return deleted;
}

std::optional<fs::path> existing_clip_folder(const StateStore& store) {
  if (!store.folders().app_data) return std::nullopt;
  fs::path folder = *store.folders().app_data / kShelfClipFolder;
  struct stat own {};
  // lstat rejects a link in place of the folder, so pruning does not reach into another directory
  // through it.
  if (::lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return std::nullopt;
  return folder;
}

std::optional<std::string> load_shelf_state(const StateStore& store) {
  return load_shelf_state_file(store, store.paths(state_file::kShelf));
}

std::optional<std::string> load_file_shelf_state(const StateStore& store, ShelfItemCount& count) {
  std::optional<std::string> text = load_shelf_state(store);
  // A missing record publishes 0, so an earlier count does not linger.
  count.publish(text ? count_shelf_items(*text) : 0);
  return text;
}

std::optional<std::string> save_file_shelf_state(const StateStore& store, ShelfItemCount& count,
                                                 std::string_view payload) {
  // A failed save returns before the count or any clip is touched.
  if (auto error = save_shelf_state_file(store, store.paths(state_file::kShelf), payload, kShelfLimit)) return error;
  count.publish(count_shelf_items(payload));
  // Every stored copy counts as a reference: a backup may be what the next start loads.
  std::set<std::string> referenced = stored_shelf_item_paths(store);
  // The payload is added as well, so its clips are kept even if the read of the stored copies
  // misses it.
  referenced.merge(collect_shelf_item_paths(payload));
  prune_if_present(store, referenced, kClipGrace);
  return std::nullopt;
}

uint64_t count_stored_shelf_items(const StateStore& store) {
  const std::optional<std::string> text = load_shelf_state(store);
  return text ? count_shelf_items(*text) : 0;
}

void init_file_shelf(const StateStore& store, ShelfItemCount& count) {
  const std::optional<std::string> text = load_shelf_state(store);
  count.publish(text ? count_shelf_items(*text) : 0);
  // Prunes only when a record was loaded. Without one the reference set could be empty, and every
  // old clip would be deleted.
  if (text) prune_if_present(store, stored_shelf_item_paths(store), kStartupClipAge);
}

}  // namespace pawvella
