// The shelf record on disk as the back end sees it: its item count, its path keys, the clip folder's
// pruning and the load, save and set-up steps.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "state_store/state_store.h"

namespace pawvella {

inline constexpr const char* kShelfClipFolder = "shelf_clips";
inline constexpr auto kClipGrace = std::chrono::seconds(60);
// At set-up a clip may belong to a record whose save never reached the disk; only old ones go.
inline constexpr auto kStartupClipAge = std::chrono::hours(24 * 7);

// The process-wide item count the quick menu shows.
struct ShelfItemCount {
  std::atomic<uint64_t> count{0};
  std::atomic<bool> known{false};
  std::atomic<bool> counting{false};

  // The count first, then the known flag, both released.
  void publish(uint64_t value) {
    count.store(value, std::memory_order_release);
    known.store(true, std::memory_order_release);
  }
};

// Items whose `path` is a string with non-blank trimmed text; 0 when the text does not parse.
uint64_t count_shelf_items(std::string_view text);
// The path keys of those items' untrimmed paths; empty when the text does not parse.
std::set<std::string> collect_shelf_item_paths(std::string_view text);
// The keys of every stored copy of the shelf file (main and backup, both folders).
std::set<std::string> stored_shelf_item_paths(const StateStore& store);

// Deletes regular files named "clip_*" (links and folders left alone) that are at least `age` old
// and whose path key is not referenced; the number deleted. An unreadable folder answers 0.
uint64_t prune_shelf_clips(const std::filesystem::path& folder, const std::set<std::string>& referenced,
                           std::chrono::seconds age, std::chrono::system_clock::time_point now);

// The clip folder when the application-data folder resolves and the folder exists.
std::optional<std::filesystem::path> existing_clip_folder(const StateStore& store);

// The best stored text, or none; never fails.
std::optional<std::string> load_shelf_state(const StateStore& store);
// The load command: the text, with the count published (0 when there is none).
std::optional<std::string> load_file_shelf_state(const StateStore& store, ShelfItemCount& count);
// The save command: none on success (the count published and the clips pruned), else the error text.
std::optional<std::string> save_file_shelf_state(const StateStore& store, ShelfItemCount& count,
                                                 std::string_view payload);
uint64_t count_stored_shelf_items(const StateStore& store);
// The set-up step: publishes the count and prunes old unreferenced clips when a record is stored.
void init_file_shelf(const StateStore& store, ShelfItemCount& count);

}  // namespace pawvella
