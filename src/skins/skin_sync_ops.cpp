/*
 * Applies the results of the cloud and market syncs to the skin store and gathers what the cloud
 * sync may upload. The changing operations decide under a read lock, or under none, and then hand
 * over to store_skin_package or delete_skin_file, which take the write lock themselves; a read
 * guard must therefore end before such a call. The listing operations copy what they need under
 * the lock, and skin files are read after it is released.
 */
#include "skins/skin_sync_ops.h"

#include "skins/package_codec.h"
#include "skins/skin_store_ops.h"
#include "util/atomic_file.h"

namespace pawvella {

std::variant<bool, std::string> install_synced_skin(CustomSkinStore& store, std::string_view bytes) {
  auto parsed = parse_skin_package(bytes, store.public_key_hex());
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  const auto& package = std::get<VerifiedSkinPackage>(parsed);
  if (!(package.is_official && package.payload.v == 4))
    return std::string("云端下发皮肤必须是官方签名的账号绑定皮肤（v4）");
  const std::string digest = packages::sha256_hex(bytes);
  // The guard's scope ends with this block, before the store call asks for the write lock. An
  // identical package stops here, so its file and import time stay untouched.
  if (auto held = store.skins_lock().read()) {
    auto it = store.skins_.find(package.payload.id);
    if (it != store.skins_.end() && it->second.sha256 == digest) return false;
  }
  auto outcome = store_skin_package(store, bytes, SkinStoreMode::kCloudDelivered);
  if (auto* problem = std::get_if<std::string>(&outcome)) return *problem;
  return true;
}

std::variant<nlohmann::ordered_json, std::string> install_market_skin(
    CustomSkinStore& store, std::string_view bytes, const std::optional<std::string>& owner_account_id) {
  auto outcome = store_skin_package(store, bytes, SkinStoreMode::kMarketCopy, owner_account_id);
  if (auto* problem = std::get_if<std::string>(&outcome)) return *problem;
  return std::move(std::get<SkinStoreOutcome>(outcome).skin);
}

// Removes a cloud-backed skin unless it was imported after the deletion: with deleted_at 150, an
// import at 200 stays, while one at 150 or earlier goes. False also covers an invalid or unknown
// id, a failed lock and a failed deletion.
bool remove_custom_skin_by_id(CustomSkinStore& store, std::string_view id, uint64_t deleted_at) {
  if (!is_valid_skin_id(id)) return false;
  {
    auto held = store.skins_lock().read();
    if (!held) return false;
    auto it = store.skins_.find(std::string(id));
    if (it == store.skins_.end() || !it->second.cloud_backed() || it->second.imported_at > deleted_at) return false;
  }
  // Passes the original deletion time on, so the tombstone records that instead of the current
  // time.
  return std::holds_alternative<SkinDeleteOutcome>(delete_skin_file(store, id, deleted_at));
}

size_t remove_unpinned_market_skins(CustomSkinStore& store, const std::optional<std::string>& user_id,
                                    const std::set<std::string>& pinned) {
  // Ids are collected first because delete_skin_file erases from the map being walked and needs
  // the write lock.
  std::vector<std::string> doomed;
  {
    auto held = store.skins_lock().read();
    if (!held) return 0;
    for (const auto& [id, skin] : store.skins_) {
      if (!skin.is_marketplace || !packages::market_copy_follows_sync(skin.owner_account_id, user_id)) continue;
      const auto& market = skin.payload.marketplace_skin_id;
      // A market skin without a market id cannot be pinned, so it goes too. An empty pinned set
      // removes all market skins that follow this sync.
      if (!market || pinned.count(*market) == 0) doomed.push_back(id);
    }
  }
  size_t removed = 0;
  for (const auto& id : doomed)
    if (std::holds_alternative<SkinDeleteOutcome>(delete_skin_file(store, id))) ++removed;
  return removed;
}

std::map<std::string, MarketSkinEntry> list_market_skin_entries(CustomSkinStore& store,
                                                               const std::optional<std::string>& user_id) {
  std::map<std::string, MarketSkinEntry> entries;
  // Without this return, an absent user would compare equal to an absent owner and the list would
  // fill with ownerless skins.
  if (!user_id) return entries;
  auto held = store.skins_lock().read();
  if (!held) return entries;
  for (const auto& [id, skin] : store.skins_)
    if (skin.is_marketplace && skin.payload.marketplace_skin_id && skin.owner_account_id == user_id)
      entries.emplace(*skin.payload.marketplace_skin_id, MarketSkinEntry{id, skin.payload.skin_version});
  return entries;
}

// Takes id and digest under the lock, then checks the files without it, so slow disk reads do not
// hold up writers. A candidate with no matching file is dropped.
std::vector<UploadableSkin> list_uploadable_skins(CustomSkinStore& store) {
  std::vector<UploadableSkin> candidates;
  {
    auto held = store.skins_lock().read();
    if (!held) return candidates;
    for (const auto& [id, skin] : store.skins_)
      if (skin.cloud_backed()) candidates.push_back({id, skin.sha256, {}, skin.imported_at, skin.payload.skin_version});
  }
  std::vector<UploadableSkin> uploadable;
  for (auto& candidate : candidates)
    if (read_uploadable_package(store, candidate)) uploadable.push_back(std::move(candidate));
  return uploadable;
}

// Tries the folders in order, app data first, and returns the first copy whose digest matches. A
// missing, empty or altered copy in one folder is passed over in favour of the other.
std::optional<std::string> read_uploadable_package(CustomSkinStore& store, const UploadableSkin& skin) {
  for (const auto& folder : store.folders()) {
    auto bytes = read_file(skin_file_path(folder, skin.id), kMaxSkinFileBytes);
    if (bytes && !bytes->empty() && packages::sha256_hex(*bytes) == skin.sha256) return bytes;
  }
  return std::nullopt;
}

// The listing has dropped the bytes it checked, so they are read and checked against the digest
// once more.
std::vector<UploadableSkin> collect_uploadable_skins(CustomSkinStore& store) {
  std::vector<UploadableSkin> uploadable = list_uploadable_skins(store);
  for (auto& candidate : uploadable)
    if (auto bytes = read_uploadable_package(store, candidate)) candidate.package_bytes = std::move(*bytes);
  return uploadable;
}

// A failed lock gives an empty map, which looks the same as having no tombstones.
std::map<std::string, uint64_t> skin_tombstones_snapshot(CustomSkinStore& store) {
  auto held = store.tombstones_lock().read();
  if (!held) return {};
  return store.tombstones_;
}

}  // namespace pawvella
