// The verified keyboard packages on disk ("keyboards" folder) and the map of them behind one lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "skins/guarded_lock.h"
#include "skins/keyboard_package.h"
#include "skins/store_events.h"
#include "util/paths.h"

namespace pawvella {

inline constexpr size_t kMaxCustomKeyboards = 128;

struct StoredKeyboard {
  std::string id;  // the package id, or for a market copy its key (packages::market_copy_key)
  std::filesystem::path path;
  std::vector<std::filesystem::path> stray_paths;  // other files found at start with the same id
  KeyboardPayload payload;
  uint64_t imported_at = 0;
  uint32_t schema_version = 0;
  std::optional<std::string> owner_account_id;
};

struct MarketKeyboardEntry {
  std::string id;
  uint32_t keyboard_version = 0;
};

class CustomKeyboardStore {
 public:
  // `directory` none: every write fails with the write message.
  CustomKeyboardStore(std::optional<std::filesystem::path> directory, std::string public_key_hex);

  const std::optional<std::filesystem::path>& directory() const { return directory_; }
  const std::string& public_key_hex() const { return public_key_hex_; }
  GuardedLock& lock() { return lock_; }

  // The rest is reached through the operations below.
  std::map<std::string, StoredKeyboard> keyboards_;
  std::mutex writes_;  // one writer from the limit check to the map change

 private:
  std::optional<std::filesystem::path> directory_;
  std::string public_key_hex_;
  GuardedLock lock_;
};

// The keyboards folder: app data, else a private per-user runtime folder (never the shared /tmp).
std::optional<std::filesystem::path> keyboards_dir(const Environment& env);
std::shared_ptr<CustomKeyboardStore> init_custom_keyboard_store(const Environment& env, std::string public_key_hex);
void load_keyboard_store(CustomKeyboardStore& store);

nlohmann::ordered_json custom_keyboard_info(const StoredKeyboard& keyboard);
// One entry per stored keyboard, market copies of every account included, in list order.
nlohmann::ordered_json snapshot_custom_keyboards(CustomKeyboardStore& store);

struct KeyboardStoreOptions {
  bool market_install = false;                  // a market copy: signed (v3), stored under its work's key
  std::optional<std::string> owner_account_id;  // recorded in the file of a market copy (required for one)
};
// {keyboard, replaced} or an error message.
std::variant<nlohmann::ordered_json, std::string> store_custom_keyboard(CustomKeyboardStore& store,
                                                                        std::string_view bytes,
                                                                        const KeyboardStoreOptions& options = {});
std::variant<nlohmann::ordered_json, std::string> import_keyboard_package(CustomKeyboardStore& store,
                                                                          const StoreEvents& events,
                                                                          std::string_view file_b64);
struct RemovedKeyboard {
  std::optional<std::string> marketplace_id;
  std::optional<std::string> owner_account_id;  // the account a market copy was installed for
};
// What the removed keyboard was, or an error message.
std::variant<RemovedKeyboard, std::string> remove_custom_keyboard(CustomKeyboardStore& store, const StoreEvents& events,
                                                                  std::string_view keyboard_id);
// Market install of one downloaded package for the signed-in user, as the copy of its work (its own id space,
// never a keyboard the user imported); emits nothing.
std::variant<nlohmann::ordered_json, std::string> install_keyboard_for_session(CustomKeyboardStore& store,
                                                                              std::string_view bytes,
                                                                              const std::string& user_id);
// Removes the market keyboards that follow `user_id`'s sync (market_copy_follows_sync) and whose market id
// is not in `keep`; the number removed.
size_t reconcile_market_keyboards(CustomKeyboardStore& store, const std::string& user_id,
                                  const std::set<std::string>& keep);
std::map<std::string, MarketKeyboardEntry> installed_keyboard_ids(CustomKeyboardStore& store,
                                                                  const std::optional<std::string>& user_id);
void emit_custom_keyboards_changed(CustomKeyboardStore& store, const StoreEvents& events);

}  // namespace pawvella
