/*
 * Saves state texts to both folders after checking that they do not wipe out stored progress. A
 * text passes the size limit, the JSON parse and the object check, then the guard of its file,
 * then an optional rewrite, and is written last; the first refusal ends the save with its reason.
 * The persistence lock is held from the guard's read of the stored copies to the write, so another
 * save under that lock cannot land in between. Functions ending in _locked leave the locking to
 * their caller.
 */
#include "state_store/guarded_save.h"

#include "state_store/best_copy.h"
#include "state_store/progress.h"

namespace pawvella {
namespace {

using nlohmann::json;
using ProgressPredicate = bool (*)(const json&);

bool list_is_empty(const json& state, std::string_view key) { return json_list_size(state, key) == 0; }

std::string stale_text(std::string_view label, uint64_t incoming, uint64_t highest) {
  return "refusing stale " + std::string(label) + " overwrite (incoming revision " + std::to_string(incoming) +
         " < existing " + std::to_string(highest) + ")";
}

// The returned guard owns its kind string, because it is used after this call has ended.
SaveGuard blank_default_guard(std::string kind) {
  return [kind = std::move(kind)](const json& incoming, const StoredCopies& stored) {
    return guard_blank_default(incoming, stored, kind);
  };
}

SaveGuard revision_guard(std::string list_key, std::string label) {
  return [list_key = std::move(list_key), label = std::move(label)](const json& incoming, const StoredCopies& stored) {
    return guard_revision(incoming, stored, list_key, label);
  };
}

// Any kind other than the first two is judged as rhythm, so a new kind needs its own branch here.
ProgressPredicate progress_predicate(std::string_view kind) {
  if (kind == "fishing") return fishing_state_is_progressed;
  if (kind == "restaurant") return restaurant_state_is_progressed;
  return rhythm_state_is_progressed;
}

}  // namespace

// The copies are read on the first call and kept, so a guard that decides without them costs no
// disk reads and one that asks twice sees the same set. The reference lives only as long as this
// object.
const std::vector<JsonObjectFile>& StoredCopies::get() const {
  if (!copies_) copies_ = read_stored_copies(files_, paths_);
  return *copies_;
}

// One atomic counter for the whole process, so it can be read without the persistence lock. The
// InFlight object below raises it for the length of a write and lowers it on every way out, an
// exception included.
std::atomic<int>& state_writes_in_flight() {
  static std::atomic<int> count{0};
  return count;
}

SaveResult write_both_folders_locked(const StateStore& store, const StatePaths& paths, std::string_view text) {
  struct InFlight {
    InFlight() { ++state_writes_in_flight(); }
    ~InFlight() { --state_writes_in_flight(); }
  } in_flight;
  bool written = false;
  std::optional<std::string> last_error;
  // The second folder is tried even after the first fails. One good write makes the save succeed
  // and drops the other's error; when both fail, the legacy folder's error is answered, being the
  // last.
  for (const auto& main : {paths.app_data, paths.legacy}) {
    if (!main) continue;
    if (auto error = write_state_with_backup(store, *main, text)) {
      last_error = std::move(error);
    } else {
      written = true;
    }
  }
  if (written) return std::nullopt;
  return last_error ? std::move(last_error) : std::optional<std::string>("no writable persistence directory available");
}

namespace {

// The checks and the write of a save; the caller holds the persistence lock.
SaveResult save_guarded_locked(const StateStore& store, const StatePaths& paths, std::string_view text, size_t limit,
                               const SaveGuard& guard, const SaveRewrite& rewrite) {
  // save_guarded has checked this already, but update_guarded gets its text only under the lock
  // and relies on the check here.
  if (text.size() > limit) return std::string("payload exceeds maximum allowed size");
  auto parsed = parse_state_json(text);
  if (const auto* error = std::get_if<std::string>(&parsed)) return "invalid JSON payload: " + *error;
  const json& incoming = std::get<json>(parsed);
  if (!incoming.is_object()) return std::string("payload must be a JSON object");
  // An empty guard, as the settings and the window position use, lets any JSON object within the
  // limit through.
  if (guard) {
    if (auto refusal = guard(incoming, StoredCopies(store.files(), paths))) return refusal;
  }
  // The guard has judged the incoming text, not its replacement, so a rewrite must itself keep to
  // valid JSON and the limit.
  if (rewrite) {
    if (std::optional<std::string> replaced = rewrite(incoming, text))
      return write_both_folders_locked(store, paths, *replaced);
  }
  return write_both_folders_locked(store, paths, text);
}

// The lifetime counters of a shop state: they only grow, and so does its time.
constexpr std::string_view kShopLifetimeKeys[] = {
    "lifetimeStars",        "lifetimeKeystrokes",      "lifetimeClicks",       "lifetimePomodoros",
    "lifetimeFishingStars", "lifetimeRestaurantStars", "lifetimeRhythmStars", "lifetimeNotesStars",
    "updatedAt"};

}  // namespace

SaveResult save_guarded(const StateStore& store, const StatePaths& paths, std::string_view text, size_t limit,
                        const SaveGuard& guard, const SaveRewrite& rewrite) {
  // An oversized text is refused before the lock is taken.
  if (text.size() > limit) return std::string("payload exceeds maximum allowed size");
  std::lock_guard lock(persistence_lock());
  return save_guarded_locked(store, paths, text, limit, guard, rewrite);
}

// Reads, changes and writes a state under one hold of the lock, so no other save under it is lost
// in between. choose_best_copy takes no lock and can run here, while load_best_copy takes this
// same one itself.
SaveResult update_guarded(const StateStore& store, const StatePaths& paths, KeyKind kind, size_t limit,
                          const SaveGuard& guard, const StateUpdate& update) {
  std::lock_guard lock(persistence_lock());
  std::optional<BestCopy> best = choose_best_copy(store.files(), paths, kind);
  // The callback gets none when no copy exists, and runs with the lock held; when it answers none
  // itself, nothing is written and the caller gets an error text.
  const std::optional<std::string> text = update(best ? std::optional<std::string>(best->file.text) : std::nullopt);
  if (!text) return std::string("nothing to write");
  return save_guarded_locked(store, paths, *text, limit, guard, {});
}

// With a highest stored revision of 7, an incoming 6 is refused, 7 passes unless its list is empty
// while a stored copy has items, and 8 passes even with an empty list, which is how a deliberate
// clearing gets through. With no stored copies the highest stays 0 and the save passes.
std::optional<std::string> guard_revision(const json& incoming, const StoredCopies& stored, std::string_view list_key,
                                          std::string_view label) {
  const uint64_t revision = json_count_or_zero(incoming, "revision");
  uint64_t highest = 0;
  bool stored_has_items = false;
  for (const auto& copy : stored.get()) {
    highest = std::max(highest, json_count_or_zero(copy.value, "revision"));
    stored_has_items = stored_has_items || !list_is_empty(copy.value, list_key);
  }
  if (revision < highest) return stale_text(label, revision, highest);
  if (list_is_empty(incoming, list_key) && revision == highest && stored_has_items) {
    return "refusing same-revision wipe of non-empty " + std::string(label);
  }
  return std::nullopt;
}

// Revisions and times play no part: a progressed incoming state passes without reading the disk,
// and a blank one is refused as soon as one stored copy is progressed, however old that copy is.
std::optional<std::string> guard_blank_default(const json& incoming, const StoredCopies& stored,
                                               std::string_view kind) {
  const ProgressPredicate progressed = progress_predicate(kind);
  if (progressed(incoming)) return std::nullopt;
  for (const auto& copy : stored.get()) {
    if (progressed(copy.value)) {
      return "refused to overwrite progressed " + std::string(kind) + " state with empty default";
    }
  }
  return std::nullopt;
}

std::optional<std::string> guard_shop(const json& incoming, const StoredCopies& stored) {
  if (auto blank = guard_shop_default(incoming, stored)) return blank;
  // The copy a load answers: a page that saves a lower counter or an older time holds a stale copy.
  const JsonObjectFile* best = nullptr;
  std::optional<ProgressKey> best_key;
  for (const auto& copy : stored.get()) {
    const ProgressKey key = progress_key(KeyKind::kShop, copy.value);
    // This repeats the ranking and tie rule of choose_best_copy; the two must stay in step, or a
    // save would be measured against a different copy than the one a load picks.
    if (!best_key || key > *best_key) {
      best = &copy;
      best_key = key;
    }
  }
  if (!best) return std::nullopt;
  // Equal values pass, so saving the loaded text again works. With lifetimeStars stored as 120, an
  // incoming 100 is refused even when its updatedAt is newer: one lower counter is enough.
  for (const std::string_view key : kShopLifetimeKeys) {
    const uint64_t have = json_count_or_zero(best->value, key);
    const uint64_t given = json_count_or_zero(incoming, key);
    if (given < have) {
      return "refusing stale shop overwrite (incoming " + std::string(key) + " " + std::to_string(given) +
             " < existing " + std::to_string(have) + ")";
    }
  }
  return std::nullopt;
}

std::optional<std::string> guard_shop_default(const json& incoming, const StoredCopies& stored) {
  // A state with progress or customization of its own is no blank default and passes without a
  // disk read.
  if (shop_state_is_progressed(incoming) || shop_state_is_customized(incoming)) return std::nullopt;
  const uint64_t updated = json_count_or_zero(incoming, "updatedAt");
  for (const auto& copy : stored.get()) {
    if (shop_state_is_progressed(copy.value))
      return std::string("refused to overwrite progressed shop state with empty default");
    // A blank state may replace a customized one only when it is newer: against a copy with
    // updatedAt 500, 600 passes, while 500, 499 and 0 are refused.
    if (shop_state_is_customized(copy.value) &&
        (updated == 0 || json_count_or_zero(copy.value, "updatedAt") >= updated)) {
      return std::string("refused to overwrite customized shop state with blank default");
    }
  }
  return std::nullopt;
}

std::optional<std::string> guard_shelf_state_overwrite(FileOps& files, const json& incoming, const StatePaths& paths) {
  const uint64_t revision = json_count_or_zero(incoming, "revision");
  uint64_t highest = 0;
  bool top_has_items = false;
  for (const auto& copy : read_stored_copies(files, paths)) {
    const uint64_t stored = json_count_or_zero(copy.value, "revision");
    const bool has_items = !list_is_empty(copy.value, "items");
    // Only copies at the highest revision decide whether there are items to lose. With items at
    // revision 5 and none at 6, an empty save at 6 passes; another copy at 6 that has items would
    // make it a refusal.
    if (stored > highest) {
      highest = stored;
      top_has_items = has_items;
    } else if (stored == highest) {
      top_has_items = top_has_items || has_items;
    }
  }
  if (revision < highest) return stale_text("file shelf", revision, highest);
  if (revision == highest && list_is_empty(incoming, "items") && top_has_items) {
    return std::string("refusing same-revision wipe of non-empty file shelf");
  }
  return std::nullopt;
}

SaveResult save_json_state(const StateStore& store, const StatePaths& paths, std::string_view text, size_t limit) {
  return save_guarded(store, paths, text, limit, {});
}
SaveResult save_shop_state_file(const StateStore& store, const StatePaths& paths, std::string_view text, size_t limit) {
  return save_guarded(store, paths, text, limit, guard_shop);
}
// Only the default check applies here, not the counter comparison of guard_shop, so an account
// update may lower a lifetime counter or the time.
SaveResult update_shop_state_for_account(const StateStore& store, const StateUpdate& update) {
  return update_guarded(store, store.paths(state_file::kShop), KeyKind::kShop, kShopLimit, guard_shop_default, update);
}
SaveResult save_fishing_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                   size_t limit) {
  return save_guarded(store, paths, text, limit, blank_default_guard("fishing"));
}
SaveResult save_restaurant_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                      size_t limit) {
  return save_guarded(store, paths, text, limit, blank_default_guard("restaurant"));
}
SaveResult save_rhythm_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                  size_t limit) {
  return save_guarded(store, paths, text, limit, blank_default_guard("rhythm"));
}
SaveResult save_notes_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                 size_t limit) {
  return save_guarded(store, paths, text, limit, revision_guard("notes", "notes"));
}
SaveResult save_activity_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                    size_t limit) {
  // The first name is the list inside the JSON, the second the wording used in refusals.
  return save_guarded(store, paths, text, limit, revision_guard("days", "activity archive"));
}
SaveResult save_notes_window_pos_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                      size_t limit) {
  return save_guarded(store, paths, text, limit, {});
}
SaveResult save_shelf_state_file(const StateStore& store, const StatePaths& paths, std::string_view text,
                                 size_t limit) {
  // Capturing by reference works because the guard runs before save_guarded returns. It ignores
  // the copies it is handed and reads the files itself, still under the lock.
  return save_guarded(store, paths, text, limit, [&](const json& incoming, const StoredCopies&) {
    return guard_shelf_state_overwrite(store.files(), incoming, paths);
  });
}

// The write wrappers fix the path, the size limit and the saver for each file, so callers pass
// nothing but the text.
SaveResult write_settings_json(const StateStore& store, std::string_view text) {
  return save_json_state(store, store.paths(state_file::kSettings), text, kSettingsLimit);
}
SaveResult write_shop_state(const StateStore& store, std::string_view text) {
  return save_shop_state_file(store, store.paths(state_file::kShop), text, kShopLimit);
}
SaveResult write_fishing_state(const StateStore& store, std::string_view text) {
  return save_fishing_state_file(store, store.paths(state_file::kFishing), text, kFishingLimit);
}
SaveResult write_restaurant_state(const StateStore& store, std::string_view text) {
  return save_restaurant_state_file(store, store.paths(state_file::kRestaurant), text, kRestaurantLimit);
}
SaveResult write_rhythm_state(const StateStore& store, std::string_view text) {
  return save_rhythm_state_file(store, store.paths(state_file::kRhythm), text, kRhythmLimit);
}
SaveResult write_notes_state(const StateStore& store, std::string_view text) {
  return save_notes_state_file(store, store.paths(state_file::kNotes), text, kNotesLimit);
}
SaveResult write_activity_state(const StateStore& store, std::string_view text) {
  return save_activity_state_file(store, store.paths(state_file::kActivity), text, kActivityLimit);
}

}  // namespace pawvella
