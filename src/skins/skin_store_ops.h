// Importing, inspecting, listing and deleting skins in the skin store, and the menu helpers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/folder_opener.h"
#include "skins/skin_store.h"
#include "skins/store_events.h"

namespace pawvella {

enum class SkinStoreMode {
  kLocal,           // page import: the envelope is written re-serialised
  kCloudDelivered,  // cloud skin backup: the bytes are written as received
  kMarketCopy,      // market library sync: re-serialised with its owner, under its work's key (market_copy_key)
};

struct SkinStoreOutcome {
  nlohmann::ordered_json skin;
  std::optional<uint32_t> previous_version;
  bool replaced = false;
  std::optional<std::pair<std::string, std::string>> upload_request;  // id and the bytes written
};

struct SkinDeleteOutcome {
  std::string id;
  std::optional<std::string> marketplace_skin_id;
  bool tombstoned = false;
};

struct CustomSkinMenuItem {
  std::string menu_id;  // "custom:" + id
  std::string id;
  std::string name;
};

struct DecodedSkinFile {
  std::string bytes;
};

std::variant<DecodedSkinFile, std::string> decode_skin_file_b64(std::string_view file_b64);
std::vector<std::string> skin_texture_slots(const SkinPayload& payload);
std::variant<nlohmann::ordered_json, std::string> inspect_skin_package(CustomSkinStore& store,
                                                                       std::string_view file_b64);
// `owner_account_id` is the account a market copy is installed for (required in that mode, unused otherwise).
std::variant<SkinStoreOutcome, std::string> store_skin_package(
    CustomSkinStore& store, std::string_view bytes, SkinStoreMode mode,
    const std::optional<std::string>& owner_account_id = std::nullopt);
std::variant<SkinStoreOutcome, std::string> import_skin_package(CustomSkinStore& store, const StoreEvents& events,
                                                               std::string_view file_b64);

std::variant<SkinDeleteOutcome, std::string> delete_skin_file(CustomSkinStore& store, std::string_view text,
                                                              std::optional<uint64_t> deleted_at = std::nullopt);
std::variant<SkinDeleteOutcome, std::string> remove_custom_skin(CustomSkinStore& store, const StoreEvents& events,
                                                                std::string_view text);
std::optional<std::string> reveal_custom_skins_dir(const CustomSkinStore& store, FolderOpener& opener);

std::vector<CustomSkinMenuItem> list_custom_skins_for_menu(CustomSkinStore& store);
bool find_custom_skin_for_menu(CustomSkinStore& store, std::string_view text);

}  // namespace pawvella
