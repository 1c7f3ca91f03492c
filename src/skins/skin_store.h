// The verified custom skins: two mirrored folders (app data and legacy), the map of skins and the
// tombstones of deleted cloud-backed skins, each behind its own lock (skins before tombstones).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "skins/guarded_lock.h"
#include "skins/skin_package.h"
#include "skins/store_events.h"
#include "util/paths.h"

namespace pawvella {

inline constexpr size_t kMaxCustomSkins = 64;
inline constexpr const char* kTombstonesFile = ".tombstones.json";

struct StoredSkin {
  SkinPayload payload;
  std::string sha256;
  uint64_t imported_at = 0;
  bool is_official = false;
  bool is_marketplace = false;
  std::optional<std::string> owner_account_id;  // market copies installed for an account

  bool cloud_backed() const { return payload.v == 4; }
};

class CustomSkinStore {
 public:
  CustomSkinStore(std::string public_key_hex, std::optional<std::filesystem::path> skins_dir,
                  std::optional<std::filesystem::path> legacy_skins_dir);

  const std::string& public_key_hex() const { return public_key_hex_; }
  const std::optional<std::filesystem::path>& skins_dir() const { return skins_dir_; }
  const std::optional<std::filesystem::path>& legacy_skins_dir() const { return legacy_skins_dir_; }
  // The present folders, app data first.
  std::vector<std::filesystem::path> folders() const;
  GuardedLock& skins_lock() { return skins_lock_; }
  GuardedLock& tombstones_lock() { return tombstones_lock_; }

  // Guarded by skins_lock() and tombstones_lock(); reached through the operations of this area.
  std::map<std::string, StoredSkin> skins_;
  std::map<std::string, uint64_t> tombstones_;
  std::function<uint64_t()> now_secs;  // whole Unix seconds; tests set their own

 private:
  std::string public_key_hex_;
  std::optional<std::filesystem::path> skins_dir_;
  std::optional<std::filesystem::path> legacy_skins_dir_;
  GuardedLock skins_lock_;
  GuardedLock tombstones_lock_;
};

std::filesystem::path skin_file_path(const std::filesystem::path& folder, const std::string& id);

std::shared_ptr<CustomSkinStore> init_custom_skin_store(const Environment& env, std::string public_key_hex);
// Never fails: bad folders, files and packages are left out.
std::shared_ptr<CustomSkinStore> load_skin_store(std::string public_key_hex,
                                                 std::optional<std::filesystem::path> skins_dir,
                                                 std::optional<std::filesystem::path> legacy_skins_dir);

std::string serialize_skin_tombstones(const std::map<std::string, uint64_t>& tombstones);
// Empty when the text is not an object of non-negative whole numbers.
std::map<std::string, uint64_t> parse_skin_tombstones(std::string_view text);
// Writes ".tombstones.json" into each present folder; the caller holds the tombstone write lock.
void write_skin_tombstones(const CustomSkinStore& store);

// The stored skins in list order (oldest import first, ties by id); the caller holds the skins lock.
std::vector<const std::pair<const std::string, StoredSkin>*> skins_in_list_order(const CustomSkinStore& store);
nlohmann::ordered_json build_custom_skin_list(CustomSkinStore& store);
void emit_custom_skins_updated(CustomSkinStore& store, const StoreEvents& events);

}  // namespace pawvella
