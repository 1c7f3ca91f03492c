// Store operations of the cloud skin sync and the market library sync; none of them emits an event.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "skins/skin_store.h"

namespace pawvella {

struct UploadableSkin {
  std::string id;
  std::string sha256;
  std::string package_bytes;
  uint64_t imported_at = 0;
  uint32_t skin_version = 0;
};

struct MarketSkinEntry {
  std::string id;
  uint32_t skin_version = 0;
};

// True when stored, false when the identical package is already stored.
std::variant<bool, std::string> install_synced_skin(CustomSkinStore& store, std::string_view bytes);
// Stores the copy of its work for `owner_account_id` in the market id space (never a skin the user
// imported); the stored skin's record.
std::variant<nlohmann::ordered_json, std::string> install_market_skin(CustomSkinStore& store, std::string_view bytes,
                                                                      const std::optional<std::string>& owner_account_id);
bool remove_custom_skin_by_id(CustomSkinStore& store, std::string_view id, uint64_t deleted_at);
// Removes the market skins that follow `user_id`'s sync (market_copy_follows_sync) and are not in `pinned`;
// the number removed.
size_t remove_unpinned_market_skins(CustomSkinStore& store, const std::optional<std::string>& user_id,
                                    const std::set<std::string>& pinned);
// Market id -> stored skin, for the market skins that belong to `user_id`.
std::map<std::string, MarketSkinEntry> list_market_skin_entries(CustomSkinStore& store,
                                                               const std::optional<std::string>& user_id);
std::vector<UploadableSkin> collect_uploadable_skins(CustomSkinStore& store);
// The same candidates without their bytes (each file is read once to check it and dropped).
std::vector<UploadableSkin> list_uploadable_skins(CustomSkinStore& store);
// A candidate's package file, when it still hashes to the recorded digest.
std::optional<std::string> read_uploadable_package(CustomSkinStore& store, const UploadableSkin& skin);
std::map<std::string, uint64_t> skin_tombstones_snapshot(CustomSkinStore& store);

}  // namespace pawvella
