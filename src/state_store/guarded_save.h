// Guarded saving: size limit, JSON object check and the state's guard, then both folders, under one lock.
#pragma once

#include <atomic>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "state_store/progress.h"
#include "state_store/state_files.h"

namespace pawvella {

// Size limits in bytes; a text of exactly the limit passes.
inline constexpr size_t kSettingsLimit = 262'144;
inline constexpr size_t kWindowPosLimit = 4'096;
inline constexpr size_t kShopLimit = 262'144;
inline constexpr size_t kFishingLimit = 524'288;
inline constexpr size_t kRestaurantLimit = 262'144;
inline constexpr size_t kRhythmLimit = 262'144;
inline constexpr size_t kNotesLimit = 1'048'576;
inline constexpr size_t kActivityLimit = 524'288;
inline constexpr size_t kNotesWindowPosLimit = 4'096;
inline constexpr size_t kShelfLimit = 2'097'152;

using SaveResult = std::optional<std::string>;  // none on success, else the error text

// The stored copies a guard compares with, in their fixed order, read on first use (a guard that
// accepts on the incoming state alone reads nothing).
class StoredCopies {
 public:
  StoredCopies(FileOps& files, const StatePaths& paths) : files_(files), paths_(paths) {}
  const std::vector<JsonObjectFile>& get() const;

 private:
  FileOps& files_;
  const StatePaths& paths_;
  mutable std::optional<std::vector<JsonObjectFile>> copies_;
};

// Decides over the stored copies; a refusal text stops the save.
using SaveGuard = std::function<std::optional<std::string>(const nlohmann::json& incoming, const StoredCopies& stored)>;
// Runs under the lock after the guard; answers the text to write in place of the received one.
using SaveRewrite = std::function<std::optional<std::string>(const nlohmann::json& incoming, std::string_view text)>;

// The pipeline itself; `guard` and `rewrite` may be empty.
[[nodiscard]] SaveResult save_guarded(const StateStore& store, const StatePaths& paths, std::string_view text,
                                      size_t limit, const SaveGuard& guard, const SaveRewrite& rewrite = {});
// Builds the text to save from the best stored copy's (none when there is none; an answer of none
// writes nothing) and saves it through the pipeline, all under one hold of the lock: no other save
// lands between the read and the write.
using StateUpdate = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;
[[nodiscard]] SaveResult update_guarded(const StateStore& store, const StatePaths& paths, KeyKind kind, size_t limit,
                                        const SaveGuard& guard, const StateUpdate& update);
// State-file writes running now; quitting waits, bounded, until none is left.
std::atomic<int>& state_writes_in_flight();

// The write step alone; the caller holds the persistence lock.
[[nodiscard]] SaveResult write_both_folders_locked(const StateStore& store, const StatePaths& paths,
                                                   std::string_view text);

std::optional<std::string> guard_revision(const nlohmann::json& incoming, const StoredCopies& stored,
                                          std::string_view list_key, std::string_view label);
std::optional<std::string> guard_blank_default(const nlohmann::json& incoming, const StoredCopies& stored,
                                               std::string_view kind);
// A page's shop save: never a blank default over progress, never a lifetime counter or the time lower
// than the stored copy's (a page that held a stale copy takes in the stored one and saves again).
std::optional<std::string> guard_shop(const nlohmann::json& incoming, const StoredCopies& stored);
// The blank-default part alone, for the account's own writes: a sync merge or a change of account may set
// lower counters (the account's credit is the cloud's).
std::optional<std::string> guard_shop_default(const nlohmann::json& incoming, const StoredCopies& stored);
// The file shelf's revision guard: reads the four copies of the two main paths itself.
std::optional<std::string> guard_shelf_state_overwrite(FileOps& files, const nlohmann::json& incoming,
                                                       const StatePaths& paths);

// Entry points by file: (store, paths, text, limit).
[[nodiscard]] SaveResult save_json_state(const StateStore& store, const StatePaths& paths, std::string_view text,
                                         size_t limit);
[[nodiscard]] SaveResult save_shop_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                              size_t limit);
[[nodiscard]] SaveResult save_fishing_state_file(const StateStore& store, const StatePaths& paths,
                                                 std::string_view text, size_t limit);
[[nodiscard]] SaveResult save_restaurant_state_file(const StateStore& store, const StatePaths& paths,
                                                    std::string_view text, size_t limit);
[[nodiscard]] SaveResult save_rhythm_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                                size_t limit);
[[nodiscard]] SaveResult save_notes_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                               size_t limit);
[[nodiscard]] SaveResult save_activity_state_file(const StateStore& store, const StatePaths& paths,
                                                  std::string_view text, size_t limit);
[[nodiscard]] SaveResult save_notes_window_pos_file(const StateStore& store, const StatePaths& paths,
                                                    std::string_view text, size_t limit);
[[nodiscard]] SaveResult save_shelf_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                               size_t limit);

// The account's write of the shop file: read, merge and write under one hold of the lock.
[[nodiscard]] SaveResult update_shop_state_for_account(const StateStore& store, const StateUpdate& update);

// The state wrappers: the store's own file with the limit of its table row.
[[nodiscard]] SaveResult write_settings_json(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_shop_state(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_fishing_state(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_restaurant_state(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_rhythm_state(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_notes_state(const StateStore& store, std::string_view text);
[[nodiscard]] SaveResult write_activity_state(const StateStore& store, std::string_view text);

}  // namespace pawvella
