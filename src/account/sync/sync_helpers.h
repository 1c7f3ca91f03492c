// Pure pieces of cloud sync: the star deltas against the cursor, the sync nonce, the settings key lists
// and the merges of pulled preferences.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella::sync {

using Json = nlohmann::json;

// Settings keys that travel with the cosmetics and never with the settings.
extern const std::array<std::string_view, 29> kAppearanceKeys;
// Settings keys that never leave this device and are never overwritten by a pull.
extern const std::array<std::string_view, 35> kDeviceLocalKeys;
// Shop-state keys whose content shows that a shop state holds cosmetics.
extern const std::array<std::string_view, 9> kCosmeticKeys;

bool is_appearance_key(std::string_view key);
bool is_device_local_key(std::string_view key);

// A non-negative whole number written without fraction or exponent.
std::optional<uint64_t> whole_number(const Json* value);
std::optional<uint64_t> whole_member(const Json& object, std::string_view key);

struct StarDeltas {
  uint64_t lifetime_stars = 0;
  uint64_t spent_stars = 0;
  uint64_t keystrokes = 0;
  bool operator==(const StarDeltas&) const = default;
};
StarDeltas compute_star_sync_deltas(const Json& shop, const SyncCursor& cursor);

// "d-" + the first 8 characters of the hash + "-" + the time in milliseconds.
std::string make_sync_nonce(std::string_view device_hash, uint64_t now_ms);

// Every member except the device-local and appearance keys; {} for a value that is not an object.
Json strip_device_local_settings(const Json& settings);
// The appearance members of an object; none when it is not an object or holds none.
std::optional<Json> appearance_subset(const Json& value);
// From the backup's shop.appearance, else its settings.
std::optional<Json> extract_appearance_settings(const Json& backup);
// Sets the four backup summary fields from a backup (or any value).
void detect_cloud_cosmetics(CloudProgress& cloud, const Json& backup);

struct SettingsMerge {
  Json merged;   // the whole new settings object
  Json applied;  // the members the pull set, for the pages
};
std::optional<SettingsMerge> merge_pulled_settings(const std::optional<Json>& local, const Json& pulled, uint64_t t);
std::optional<SettingsMerge> apply_pulled_settings(const std::optional<Json>& local, const Json& pulled, uint64_t t);

// The pull's stamp: the largest of local updatedAt + 1 (saturating; 1 without one), both backup times and now.
uint64_t pull_settings_stamp(const std::optional<Json>& local, const CloudProgress& cloud, uint64_t now_ms);

inline constexpr const char* kCloudSyncFailedText = "云同步失败，请稍后重试";
inline constexpr const char* kCloudUploadFailedText = "上传配置到云端失败，请稍后重试";
inline std::string cloud_sync_failed(const std::optional<std::string>& message) {
  return message.value_or(kCloudSyncFailedText);
}
inline std::string cloud_upload_failed(const std::optional<std::string>& message) {
  return message.value_or(kCloudUploadFailedText);
}

}  // namespace pawvella::sync
