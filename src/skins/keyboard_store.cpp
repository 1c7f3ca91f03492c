/*
 * Keeps verified keyboard packages as files in one folder and mirrors them in a map, keyed by
 * package id or, for market copies, by a key made from the work id. Start-up fills the map from
 * the folder. Later imports and installs write the file first and then the map, while removals
 * take out the entry together with its files. Changes are serialised by writes_, and the store's
 * own lock is not held while a package is written, so readers need not wait for that. Import and
 * delete then send the fresh list as an event; install and reconcile send nothing.
 */
#include "skins/keyboard_store.h"

#include <algorithm>

#include "skins/package_codec.h"
#include "skins/skin_package.h"
#include "skins/store_files.h"
#include "state_store/state_files.h"
#include "util/atomic_file.h"
#include "util/json_strict.h"
#include "util/log.h"
#include "util/paths.h"

namespace pawvella {
namespace {

constexpr std::string_view kListPrefix = "custom_kb:";
constexpr const char* kLockFailed = "键盘存储锁异常";
constexpr const char* kMarketOnly = "云端同步的广场键盘必须是官方签名的广场键盘包（v3）";
constexpr const char* kNoWorkId = "广场键盘包缺少有效的作品 ID";
constexpr const char* kNoOwner = "广场键盘需登录帕维账号后安装";

// The envelope with the owner member set (or dropped when `owner` is none); the signed text is untouched.
std::string with_owner(std::string_view bytes, const std::optional<std::string>& owner) {
  // The bytes must have passed parse_keyboard_package already, since std::get throws when the text
  // does not parse. The signature covers neither the layout nor the owner member, so both may
  // change here.
  auto parsed = parse_ordered_json_strict(bytes);
  auto& envelope = std::get<nlohmann::ordered_json>(parsed);
  if (owner)
    envelope[packages::kOwnerAccountKey] = *owner;
  else
    envelope.erase(packages::kOwnerAccountKey);
  return envelope.dump(2);
}

std::string limit_message() { return "本地最多保存 " + std::to_string(kMaxCustomKeyboards) + " 把自定义键盘"; }

// `keep` spares the file just written when it is also the old entry's path or one of its strays.
// Failed deletions are ignored.
void remove_files(const StoredKeyboard& keyboard, const std::filesystem::path& keep = {}) {
  if (keyboard.path != keep) (void)remove_file(keyboard.path);
  for (const auto& stray : keyboard.stray_paths)
    if (stray != keep) (void)remove_file(stray);
}

// None for an unsigned package, or for one whose work id is missing or malformed.
std::optional<std::string> market_key(const ParsedKeyboardPackage& package) {
  return package.schema_version == 3 ? packages::market_copy_key(package.payload.marketplace_id) : std::nullopt;
}

// Needs a store with a directory; callers check that first.
std::filesystem::path key_path(const CustomKeyboardStore& store, const std::string& key) {
  return *store.directory() / (key + ".pavokb");
}

// A market copy stored under its package id by an older version moves to its own name, so that a keyboard
// the user imports under that id later never writes over it; where that name is taken it stays.
std::filesystem::path move_to_key_path(const CustomKeyboardStore& store, const std::filesystem::path& file,
                                       const std::string& key) {
  const std::filesystem::path target = key_path(store, key);
  std::error_code error;
  // Links are not followed, so a dangling link also counts as a taken name. A lookup that fails
  // for another reason does not give not_found either, and the file stays where it is.
  if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found) return file;
  std::filesystem::rename(file, target, error);
  if (error) {
    log_line("cannot move market keyboard " + key + " to its own file: " + error.message());
    return file;
  }
  return target;
}

// The key of another keyboard whose file is `path`, when there is one; the caller holds the lock.
const StoredKeyboard* file_owner(const CustomKeyboardStore& store, const std::filesystem::path& path,
                                 const std::string& key) {
  for (const auto& [id, keyboard] : store.keyboards_) {
    // Writing over the file of the same key is an ordinary replace, so that entry does not count
    // as another owner.
    if (id == key) continue;
    if (keyboard.path == path) return &keyboard;
    for (const auto& stray : keyboard.stray_paths)
      if (stray == path) return &keyboard;
  }
  return nullptr;
}

}  // namespace

// The key is trimmed but not parsed here; a malformed one shows up when a signed package is
// checked, and unsigned packages still load.
CustomKeyboardStore::CustomKeyboardStore(std::optional<std::filesystem::path> directory, std::string public_key_hex)
    : directory_(std::move(directory)), public_key_hex_(packages::trim_unicode(public_key_hex)) {}

std::optional<std::filesystem::path> keyboards_dir(const Environment& env) {
  const std::optional<std::filesystem::path> data = private_app_data_dir(env);
  if (!data) return std::nullopt;
  return *data / "keyboards";
}

std::shared_ptr<CustomKeyboardStore> init_custom_keyboard_store(const Environment& env, std::string public_key_hex) {
  auto store = std::make_shared<CustomKeyboardStore>(keyboards_dir(env), std::move(public_key_hex));
  load_keyboard_store(*store);
  return store;
}

// Fills the map without taking the lock, so it has to run before the store is shared, as
// init_custom_keyboard_store does. Files that cannot be read or verified stay on disk but do not
// enter the map.
void load_keyboard_store(CustomKeyboardStore& store) {
  if (!store.directory()) return;
  if (auto problem = ensure_private_dir(*store.directory())) log_line("the keyboards folder: " + *problem);
  std::error_code error;
  // The listing is finished before any file is handled, because move_to_key_path renames files in
  // the same folder.
  std::vector<std::filesystem::path> files;
  for (std::filesystem::directory_iterator it(*store.directory(), error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".pavokb") files.push_back(it->path());
  for (std::filesystem::path& file : files) {
    auto bytes = read_file(file, kMaxKeyboardFileBytes);
    if (!bytes) continue;
    auto parsed = parse_keyboard_package(*bytes, store.public_key_hex());
    auto* package = std::get_if<ParsedKeyboardPackage>(&parsed);
    if (!package) continue;
    // A copy the sync installed carries its owner; anything else is the user's own, under its package id.
    std::optional<std::string> key = package->owner_account_id ? market_key(*package) : std::nullopt;
    // With no usable market key the package is the user's own; dropping the owner keeps
    // installed_keyboard_ids from counting it as an install.
    if (!key) package->owner_account_id.reset();
    if (key && file != key_path(store, *key)) file = move_to_key_path(store, file, *key);
    // Braces evaluate from left to right, so the id is copied out of the payload before the
    // payload is moved. The file's modification time serves as the import time.
    StoredKeyboard keyboard{key.value_or(package->payload.id), file, {}, std::move(package->payload),
                            file_modified_secs(file), package->schema_version, std::move(package->owner_account_id)};
    // A second file with the same id wins; the first is remembered so replace and delete remove it too.
    if (auto old = store.keyboards_.find(keyboard.id); old != store.keyboards_.end()) {
      // Strays add up: with files A, B and C of one id met in that order, C becomes the path and A
      // and B its strays.
      keyboard.stray_paths = std::move(old->second.stray_paths);
      keyboard.stray_paths.push_back(old->second.path);
    }
    std::string id = keyboard.id;
    store.keyboards_.insert_or_assign(std::move(id), std::move(keyboard));
  }
}

// Both `id` and `rawId` are built from the store key, which for a market copy is not the package's
// own id.
nlohmann::ordered_json custom_keyboard_info(const StoredKeyboard& keyboard) {
  const KeyboardPayload& payload = keyboard.payload;
  nlohmann::ordered_json info;
  info["id"] = std::string(kListPrefix) + keyboard.id;
  info["rawId"] = keyboard.id;
  info["name"] = payload.name;
  info["author"] = payload.author;
  info["description"] = payload.description;
  info["keyboardVersion"] = payload.keyboard_version;
  info["createdAt"] = payload.created_at;
  info["importedAt"] = keyboard.imported_at;
  info["isMarketplace"] = keyboard.schema_version == 3;
  info["marketplaceId"] = payload.marketplace_id ? nlohmann::ordered_json(*payload.marketplace_id) : nullptr;
  info["allowRemix"] = payload.allow_remix;
  info["appearance"] = nlohmann::ordered_json(payload.appearance);
  nlohmann::ordered_json assets = nlohmann::ordered_json::object();
  for (size_t i = 0; i < kAcrylicImages.size(); ++i)
    if (payload.images[i]) assets[kAcrylicImages[i].key] = *payload.images[i];
  info["assets"] = std::move(assets);
  return info;
}

// An unavailable lock gives an empty list, not an error. The pointers in `order` lead into the
// map, so the read guard has to live until the last entry has been turned into JSON.
nlohmann::ordered_json snapshot_custom_keyboards(CustomKeyboardStore& store) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto held = store.lock().read();
  if (!held) return list;
  std::vector<const StoredKeyboard*> order;
  for (const auto& [id, keyboard] : store.keyboards_) order.push_back(&keyboard);
  // Newest import first, then by name. Entries equal in both keep the map's key order, because the
  // sort is stable.
  std::stable_sort(order.begin(), order.end(), [](const StoredKeyboard* a, const StoredKeyboard* b) {
    if (a->imported_at != b->imported_at) return a->imported_at > b->imported_at;
    return a->payload.name < b->payload.name;
  });
  for (const StoredKeyboard* keyboard : order) list.push_back(custom_keyboard_info(*keyboard));
  return list;
}

// Package, market options, folder, limit and file name are checked in that order. A refusal at any
// of them comes before the package is written, so the stored files and the map stay as they were.
std::variant<nlohmann::ordered_json, std::string> store_custom_keyboard(CustomKeyboardStore& store,
                                                                        std::string_view bytes,
                                                                        const KeyboardStoreOptions& options) {
  auto parsed = parse_keyboard_package(bytes, store.public_key_hex());
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  auto& package = std::get<ParsedKeyboardPackage>(parsed);
  std::string key = package.payload.id;
  std::optional<std::string> owner;
  if (options.market_install) {
    if (package.schema_version != 3) return std::string(kMarketOnly);
    auto market = market_key(package);
    if (!market) return std::string(kNoWorkId);
    if (!options.owner_account_id) return std::string(kNoOwner);
    // The key comes from the work alone, not from the account: installing the same work for a
    // second account replaces the first account's copy and its owner.
    key = std::move(*market);
    owner = options.owner_account_id;
  }
  // A plain import drops an owner record that the file brought along, or the next start could take
  // it for a market copy. With no owner on either side the bytes are stored unchanged.
  const std::string content =
      owner || package.owner_account_id ? with_owner(bytes, owner) : std::string(bytes);
  if (!store.directory()) return std::string("写入键盘文件失败：无法定位键盘目录");

  // Held until the function returns, so no other import or delete can alter the count or the file
  // names checked below before the map changes.
  std::lock_guard writer(store.writes_);
  const std::filesystem::path path = key_path(store, key);
  bool replaced = false;
  {
    auto held = store.lock().read();
    if (!held) return std::string(kLockFailed);
    replaced = store.keyboards_.count(key) > 0;
    // A replacement needs no free slot: with 128 keyboards stored, a known key is accepted and a
    // new one refused.
    if (!replaced && store.keyboards_.size() >= kMaxCustomKeyboards) return limit_message();
    // A file put there by hand under another keyboard's content is that keyboard's; it is never written over.
    if (file_owner(store, path, key)) return std::string("写入键盘文件失败：文件名已被另一把键盘占用");
  }
  (void)ensure_private_dir(*store.directory());  // a folder that cannot be made fails the write below
  // The file goes first, so when the write fails the map still describes the old keyboard.
  if (auto failure = write_file_locked(path, content)) {
    // The store's texts: a failure once the temporary file is written is one of replacing the file.
    const bool at_rename = failure->rfind("failed to commit", 0) == 0 || failure->rfind("failed to persist", 0) == 0;
    return (at_rename ? "保存键盘文件失败：" : "写入键盘文件失败：") + *failure;
  }
  StoredKeyboard keyboard{key, path, {}, std::move(package.payload), file_modified_secs(path), package.schema_version,
                          owner};
  nlohmann::ordered_json info = custom_keyboard_info(keyboard);
  std::optional<StoredKeyboard> previous;
  {
    auto held = store.lock().write();
    if (!held) return std::string(kLockFailed);
    if (auto old = store.keyboards_.find(keyboard.id); old != store.keyboards_.end())
      previous = std::move(old->second);
    store.keyboards_.insert_or_assign(key, std::move(keyboard));
  }
  // Older files of the same id would bring the old keyboard back at the next start.
  if (previous) remove_files(*previous, path);
  nlohmann::ordered_json result;
  result["keyboard"] = std::move(info);
  result["replaced"] = replaced;
  return result;
}

std::variant<nlohmann::ordered_json, std::string> import_keyboard_package(CustomKeyboardStore& store,
                                                                          const StoreEvents& events,
                                                                          std::string_view file_b64) {
  auto bytes = packages::decode_base64_standard(packages::trim_unicode(file_b64));
  if (!bytes) return std::string("导入键盘文件内容 Base64 解码失败");
  auto result = store_custom_keyboard(store, *bytes);
  if (std::holds_alternative<nlohmann::ordered_json>(result)) emit_custom_keyboards_changed(store, events);
  return result;
}

std::variant<RemovedKeyboard, std::string> remove_custom_keyboard(CustomKeyboardStore& store, const StoreEvents& events,
                                                                  std::string_view keyboard_id) {
  // Accepts "custom_kb:desk" and "desk" alike. A package id cannot hold a colon, so stripping the
  // prefix never shortens a real one.
  std::string_view id = packages::trim_unicode(keyboard_id);
  if (id.substr(0, kListPrefix.size()) == kListPrefix) id.remove_prefix(kListPrefix.size());
  std::optional<StoredKeyboard> removed;
  {
    // The entry leaves the map before its files are deleted, so a list taken meanwhile no longer
    // shows it. Holding writes_ until the files are gone keeps a new import of the same id from
    // losing its fresh file to this deletion.
    std::lock_guard writer(store.writes_);
    {
      auto held = store.lock().write();
      if (!held) return std::string(kLockFailed);
      auto it = store.keyboards_.find(std::string(id));
      if (it == store.keyboards_.end()) return std::string("未找到要删除的自定义键盘");
      removed = std::move(it->second);
      store.keyboards_.erase(it);
    }
    remove_files(*removed);
  }
  emit_custom_keyboards_changed(store, events);
  return RemovedKeyboard{std::move(removed->payload.marketplace_id), std::move(removed->owner_account_id)};
}

std::variant<nlohmann::ordered_json, std::string> install_keyboard_for_session(CustomKeyboardStore& store,
                                                                              std::string_view bytes,
                                                                              const std::string& user_id) {
  auto result = store_custom_keyboard(store, bytes, {.market_install = true, .owner_account_id = user_id});
  if (auto* stored = std::get_if<nlohmann::ordered_json>(&result)) return std::move((*stored)["keyboard"]);
  return result;
}

size_t reconcile_market_keyboards(CustomKeyboardStore& store, const std::string& user_id,
                                  const std::set<std::string>& keep) {
  // Shuts out imports and deletes for the whole pass, so the ids collected under the read lock are
  // still right once the write lock is taken.
  std::lock_guard writer(store.writes_);
  std::vector<std::string> doomed;
  {
    auto held = store.lock().read();
    if (!held) return 0;
    for (const auto& [id, keyboard] : store.keyboards_) {
      if (keyboard.schema_version != 3 || !packages::market_copy_follows_sync(keyboard.owner_account_id, user_id)) continue;
      const auto& market = keyboard.payload.marketplace_id;
      // With works w1 and w2 installed and `keep` holding w1, w2 is doomed. An empty `keep` dooms
      // every copy that follows this user.
      if (!market || keep.count(*market) == 0) doomed.push_back(id);
    }
  }
  auto held = store.lock().write();
  if (!held) return 0;
  size_t removed = 0;
  for (const auto& id : doomed) {
    auto it = store.keyboards_.find(id);
    if (it == store.keyboards_.end()) continue;
    remove_files(it->second);
    store.keyboards_.erase(it);
    ++removed;
  }
  return removed;
}

std::map<std::string, MarketKeyboardEntry> installed_keyboard_ids(CustomKeyboardStore& store,
                                                                  const std::optional<std::string>& user_id) {
  std::map<std::string, MarketKeyboardEntry> installed;
  // This return is needed for correctness: two empty optionals compare equal, so a signed-out call
  // would otherwise list the signed packages that have no owner.
  if (!user_id) return installed;
  auto held = store.lock().read();
  if (!held) return installed;
  for (const auto& [id, keyboard] : store.keyboards_)
    if (keyboard.schema_version == 3 && keyboard.owner_account_id == user_id && keyboard.payload.marketplace_id)
      installed.emplace(*keyboard.payload.marketplace_id, MarketKeyboardEntry{id, keyboard.payload.keyboard_version});
  return installed;
}

void emit_custom_keyboards_changed(CustomKeyboardStore& store, const StoreEvents& events) {
  events.send(kCustomKeyboardsChangedEvent, nlohmann::ordered_json(snapshot_custom_keyboards(store)));
}

}  // namespace pawvella
