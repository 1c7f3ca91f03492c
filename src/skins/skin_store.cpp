/*
 * Loads custom skins from up to two folders into one in-memory store and keeps the folders in
 * step. Each file is verified by parse_skin_package and filed under its package id or market key;
 * where both folders hold a key, the newer copy wins and its bytes are written over the older one.
 * Tombstones from both folders are merged after the skins. Page lists are built from memory under
 * the read lock, oldest import first.
 */
#include "skins/skin_store.h"

#include <algorithm>
#include <set>

#include "skins/package_codec.h"
#include "skins/store_files.h"
#include "state_store/state_files.h"
#include "util/atomic_file.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella {
namespace {

// The exact file bytes travel with the parsed skin so that mirroring can copy the file unchanged
// instead of serializing it again. They are dropped when loading ends.
struct LoadedCopy {
  StoredSkin skin;
  std::string bytes;
};

bool has_skin_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // ".pavoskin" has nine characters. Only A to Z are folded, so "cat1.PAVOSKIN" is accepted
  // whatever the locale.
  if (extension.size() != 9) return false;
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return extension == ".pavoskin";
}

// A copy the market sync installed (signed, with its owner) is kept under its work's key; anything else is the
// user's own, under its package id.
std::optional<std::string> market_key(const VerifiedSkinPackage& package) {
  // A work id that market_copy_key refuses also gives none; load_folder then files the copy under
  // its package id and without an owner.
  if (!package.is_marketplace || !package.envelope.owner_account_id) return std::nullopt;
  return packages::market_copy_key(package.payload.marketplace_skin_id);
}

// A market copy stored under its package id by an older version moves to its own name in that folder, so a
// skin the user imports under that id later never writes over it. Where that name is taken it stays.
std::filesystem::path move_to_key_name(const std::filesystem::path& file, const std::filesystem::path& target) {
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link counts as a taken name. The test
  // matters because rename on POSIX replaces an existing file. Any status but not_found, including
  // an error, leaves the file where it is.
  if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) return file;
  std::filesystem::rename(file, target, error);
  if (!error) return target;
  log_line("cannot move market skin " + target.stem().string() + " to its own file: " + error.message());
  // The old path is still the real one, and the caller reads the modification time from what is
  // returned.
  return file;
}

std::map<std::string, LoadedCopy> load_folder(const std::filesystem::path& folder, const std::string& key) {
  std::map<std::string, LoadedCopy> copies;
  std::error_code error;
  // The listing is finished before any file is handled, because move_to_key_name renames files in
  // this same folder and a live directory iterator may or may not show such changes.
  std::vector<std::filesystem::directory_entry> entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  for (const auto& entry : entries) {
    std::error_code entry_error;
    if (!has_skin_extension(entry.path()) || !entry.is_regular_file(entry_error)) continue;
    const std::string stem = entry.path().stem().string();
    if (!packages::is_valid_utf8(stem)) continue;
    auto bytes = read_file(entry.path(), kMaxSkinFileBytes);
    if (!bytes) continue;
    auto parsed = parse_skin_package(*bytes, key);
    auto* package = std::get_if<VerifiedSkinPackage>(&parsed);
    // A file that fails verification is skipped without a message and stays on disk.
    if (!package) continue;
    const std::optional<std::string> market = market_key(*package);
    std::filesystem::path file = entry.path();
    // For work "w1" with package id "cat1", "cat1.pavoskin" is moved, "market.w1.pavoskin" is
    // taken as it is, and any other name is skipped. A user's own file must be named after its
    // package id.
    if (market && stem == package->payload.id)
      file = move_to_key_name(file, skin_file_path(folder, *market));
    else if (stem != market.value_or(package->payload.id))
      continue;
    // The payload is moved out here, so its id must not be read afterwards; the key below comes
    // from `market` or the stem, which equals the id in that case. The file's modification time
    // serves as the import time.
    StoredSkin skin{std::move(package->payload), packages::sha256_hex(*bytes), file_modified_secs(file),
                    package->is_official, package->is_marketplace,
                    market ? package->envelope.owner_account_id : std::nullopt};
    // emplace keeps the first copy of a key. If "cat1.pavoskin" could not be moved because
    // "market.w1.pavoskin" exists, whichever is listed first is used.
    copies.emplace(market.value_or(stem), LoadedCopy{std::move(skin), std::move(*bytes)});
  }
  return copies;
}

// True when `a` is older than `b`: lower skinVersion, or equal and imported earlier.
bool older(const StoredSkin& a, const StoredSkin& b) {
  // The version decides first: version 3 is newer than version 2 even if it was imported earlier.
  if (a.payload.skin_version != b.payload.skin_version) return a.payload.skin_version < b.payload.skin_version;
  return a.imported_at < b.imported_at;
}

std::map<std::string, uint64_t> read_tombstones(const std::filesystem::path& folder) {
  // A missing or unreadable file counts as no tombstones.
  auto text = read_file(folder / kTombstonesFile, kMaxSkinFileBytes);
  return text ? parse_skin_tombstones(*text) : std::map<std::string, uint64_t>{};
}

}  // namespace

CustomSkinStore::CustomSkinStore(std::string public_key_hex, std::optional<std::filesystem::path> skins_dir,
                                 std::optional<std::filesystem::path> legacy_skins_dir)
    : now_secs(unix_now_secs),
      public_key_hex_(packages::trim_unicode(public_key_hex)),
      skins_dir_(std::move(skins_dir)),
      legacy_skins_dir_(std::move(legacy_skins_dir)) {}

// The order is fixed, main folder before legacy, and either may be absent. With neither, the store
// lives in memory only.
std::vector<std::filesystem::path> CustomSkinStore::folders() const {
  std::vector<std::filesystem::path> present;
  if (skins_dir_) present.push_back(*skins_dir_);
  if (legacy_skins_dir_) present.push_back(*legacy_skins_dir_);
  return present;
}

std::filesystem::path skin_file_path(const std::filesystem::path& folder, const std::string& id) {
  // The extension is appended as text because replace_extension would cut "market.w1" down to
  // "market".
  return folder / (id + ".pavoskin");
}

std::shared_ptr<CustomSkinStore> init_custom_skin_store(const Environment& env, std::string public_key_hex) {
  std::optional<std::filesystem::path> legacy;
  // Never a folder in the shared /tmp: without a usable home the skins live in the private data folder only.
  if (!env.home.empty() && usable_home(env)) legacy = std::filesystem::path(env.home) / ".pawvella" / "skins";
  std::optional<std::filesystem::path> main;
  if (auto data = private_app_data_dir(env)) main = *data / "skins";
  return load_skin_store(std::move(public_key_hex), std::move(main), std::move(legacy));
}

std::shared_ptr<CustomSkinStore> load_skin_store(std::string public_key_hex,
                                                 std::optional<std::filesystem::path> skins_dir,
                                                 std::optional<std::filesystem::path> legacy_skins_dir) {
  // The maps are filled without taking the lock, which works because no one else holds the store
  // until it is returned.
  auto store = std::make_shared<CustomSkinStore>(std::move(public_key_hex), std::move(skins_dir),
                                                 std::move(legacy_skins_dir));
  const std::string& key = store->public_key_hex();
  if (store->skins_dir() && !store->legacy_skins_dir()) {
    for (auto& [id, copy] : load_folder(*store->skins_dir(), key)) store->skins_.emplace(id, std::move(copy.skin));
  } else if (store->legacy_skins_dir()) {
    std::map<std::string, LoadedCopy> app;
    if (store->skins_dir()) app = load_folder(*store->skins_dir(), key);
    std::map<std::string, LoadedCopy> legacy = load_folder(*store->legacy_skins_dir(), key);
    std::set<std::string> ids;
    for (const auto& [id, copy] : app) ids.insert(id);
    for (const auto& [id, copy] : legacy) ids.insert(id);
    // These pointers refer to elements of `app` and `legacy`, so neither map may lose entries
    // before the skins are copied into the store.
    std::map<std::string, const LoadedCopy*> chosen;
    for (const auto& id : ids) {
      // The ids come sorted, so past the limit it is the first ones in byte order that stay, not
      // the newest. The others are neither loaded nor mirrored, but their files remain.
      if (chosen.size() >= kMaxCustomSkins) break;
      auto a = app.find(id);
      auto l = legacy.find(id);
      if (a == app.end())
        chosen[id] = &l->second;
      else if (l == legacy.end())
        chosen[id] = &a->second;
      else
        chosen[id] = older(a->second.skin, l->second.skin) ? &l->second : &a->second;
    }
    // Mirror: each folder gets the chosen bytes where its own copy is missing or older.
    const std::pair<const std::optional<std::filesystem::path>*, std::map<std::string, LoadedCopy>*> folders[] = {
        {&store->skins_dir(), &app}, {&store->legacy_skins_dir(), &legacy}};
    for (const auto& [id, copy] : chosen) {
      for (const auto& [folder, copies] : folders) {
        if (!*folder) continue;
        auto own = copies->find(id);
        // Example: equal versions with different bytes, imported at 100 in one folder and 200 in
        // the other; the first is rewritten. That gives it a later time than its source, so
        // without the byte comparison the next start would rewrite the other folder, and so on. In
        // a full tie neither copy is older and both stay.
        const bool stale = own == copies->end() ||
                           (own->second.bytes != copy->bytes && older(own->second.skin, copy->skin));
        if (stale)
          if (auto failure = write_file_locked(skin_file_path(**folder, id), copy->bytes))
            log_line("cannot mirror skin " + id + ": " + *failure);
      }
    }
    for (const auto& [id, copy] : chosen) store->skins_.emplace(id, copy->skin);
  }
  for (const auto& folder : store->folders())
    for (const auto& [id, at] : read_tombstones(folder)) {
      // The later deletion time wins: 100 in one folder and 250 in the other give 250.
      auto [it, added] = store->tombstones_.emplace(id, at);
      if (!added) it->second = std::max(it->second, at);
    }
  return store;
}

std::string serialize_skin_tombstones(const std::map<std::string, uint64_t>& tombstones) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [id, at] : tombstones) json[id] = at;
  return json.dump(2);
}

std::map<std::string, uint64_t> parse_skin_tombstones(std::string_view text) {
  auto parsed = parse_json_strict(text);
  auto* json = std::get_if<nlohmann::json>(&parsed);
  std::map<std::string, uint64_t> tombstones;
  if (!json || !json->is_object()) return tombstones;
  for (const auto& [id, at] : json->items()) {
    // One value that is not an unsigned integer, such as -1 or "5", discards the whole set,
    // including entries already read.
    if (!at.is_number_unsigned()) return {};
    tombstones.emplace(id, at.get<uint64_t>());
  }
  return tombstones;
}

// Writes the same text to each folder, and a failure in one does not stop the next. No lock is
// taken here, so the caller must keep tombstones_ from changing meanwhile.
void write_skin_tombstones(const CustomSkinStore& store) {
  const std::string text = serialize_skin_tombstones(store.tombstones_);
  for (const auto& folder : store.folders())
    if (auto failure = write_file_locked(folder / kTombstonesFile, text))
      // A lost tombstone lets the cloud sync bring the skin back, so the failure is worth a line.
      log_line("cannot write skin tombstones: " + *failure);
}

// The pointers lead into skins_, so use them only while the caller's lock keeps the map unchanged.
// The stable sort leaves skins with equal import times in key order.
std::vector<const std::pair<const std::string, StoredSkin>*> skins_in_list_order(const CustomSkinStore& store) {
  std::vector<const std::pair<const std::string, StoredSkin>*> order;
  for (const auto& entry : store.skins_) order.push_back(&entry);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto* a, const auto* b) { return a->second.imported_at < b->second.imported_at; });
  return order;
}

nlohmann::ordered_json build_custom_skin_list(CustomSkinStore& store) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto held = store.skins_lock().read();
  // If the lock cannot be had, the page sees an empty list rather than an error.
  if (!held) return list;
  for (const auto* entry : skins_in_list_order(store)) {
    const StoredSkin& skin = entry->second;
    list.push_back(build_custom_skin_info(skin.payload, skin.is_official, skin.is_marketplace, skin.imported_at, entry->first));
  }
  return list;
}

void emit_custom_skins_updated(CustomSkinStore& store, const StoreEvents& events) {
  // The list is complete and its read lock out of scope before the event is sent.
  events.send(kCustomSkinsUpdatedEvent, nlohmann::ordered_json(build_custom_skin_list(store)));
}

}  // namespace pawvella
