/*
 * Checks, stores, deletes and lists custom skins, keeping the skin files and the in-memory map in
 * step. An import goes from base64 text to bytes, is parsed against the store's public key, passes
 * the replace rules, and then reaches the files, the tombstones and last the map, with the skins
 * write lock held from the rules onward. Inspection takes the same path as far as the rules, under
 * a read lock, and changes nothing. The functions that take StoreEvents wrap the plain ones and
 * announce a success once the inner call has returned and dropped its lock.
 */
#include "skins/skin_store_ops.h"

#include "skins/package_codec.h"
#include "skins/store_files.h"
#include "state_store/state_files.h"
#include "util/atomic_file.h"

namespace pawvella {
namespace {

constexpr std::string_view kPagePrefix = "custom:";
// The check uses >=, so the longest accepted text has 5,592,469 characters. A file of exactly 4
// MiB (4,194,304 bytes) encodes to 5,592,408 characters with padding and still passes.
constexpr size_t kMaxFileB64Chars = 5'592'470;
constexpr const char* kWriteLockFailed = "皮肤状态锁定失败，请重试";
constexpr const char* kMarketOnly = "云端同步的广场皮肤必须是官方签名的小猫广场皮肤（v3）";

// The message of the first replace rule that forbids `next` taking the id, else none.
std::optional<std::string> replace_block(const StoredSkin* old, const VerifiedSkinPackage& next, size_t stored) {
  const bool next_plain = !next.is_official && !next.is_marketplace;
  // An official package passes the three signature rules whatever it replaces; a plain one may
  // replace just another plain skin.
  if (old && (old->is_official || old->is_marketplace) && next_plain)
    return "该皮肤 ID 已被官方认证或小猫广场签名皮肤占用，请更换皮肤 ID 后重试";
  if (next.is_marketplace && old && old->is_official) return "该皮肤 ID 已被官方认证皮肤占用，无法覆盖";
  if (next.is_marketplace && old && old->is_marketplace &&
      old->payload.marketplace_skin_id != next.payload.marketplace_skin_id)
    return "该皮肤 ID 已被其他小猫广场作品占用，无法覆盖";
  // The limit applies to new ids alone: with 64 skins stored, a 65th id is refused, but a package
  // for an id already in the map still goes through.
  if (!old && stored >= kMaxCustomSkins)
    return "已达到定制皮肤数量上限（最多 64 个），请先删除不用的定制皮肤后再导入";
  return std::nullopt;
}

// The pointer leads into the map, so it may be used only while the caller holds the skins lock and
// until that entry is erased or overwritten.
const StoredSkin* find_skin(const CustomSkinStore& store, const std::string& id) {
  auto it = store.skins_.find(id);
  return it == store.skins_.end() ? nullptr : &it->second;
}

// Removes one prefix at most: "custom:abc" and "abc" both give "abc", and "custom:" alone gives an
// empty text. The result views the caller's buffer.
std::string_view strip_page_prefix(std::string_view text) {
  if (text.size() >= kPagePrefix.size() && text.substr(0, kPagePrefix.size()) == kPagePrefix)
    text.remove_prefix(kPagePrefix.size());
  return text;
}

nlohmann::ordered_json optional_json(const std::optional<uint32_t>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// The size test comes before decoding, so an oversized text costs no decode or allocation.
// Surrounding whitespace is trimmed first and does not count towards the limit.
std::variant<DecodedSkinFile, std::string> decode_skin_file_b64(std::string_view file_b64) {
  const std::string_view text = packages::trim_unicode(file_b64);
  if (text.empty()) return std::string("皮肤文件内容为空");
  if (text.size() >= kMaxFileB64Chars) return std::string("皮肤包体积超过上限（最大 4 MB）");
  auto bytes = packages::decode_base64_standard(text);
  if (!bytes) return std::string("皮肤文件读取失败，请重新选择 .pavoskin 文件");
  return DecodedSkinFile{std::move(*bytes)};
}

// Pairs textures[i] with kSkinTextures[i], so both must keep the same slot order; reordering one
// alone would report wrong slot names.
std::vector<std::string> skin_texture_slots(const SkinPayload& payload) {
  std::vector<std::string> slots;
  for (size_t i = 0; i < kSkinTextures.size(); ++i)
    if (payload.textures[i]) slots.emplace_back(kSkinTextures[i].slot);
  return slots;
}

// The answer describes the store at this moment. It may change before the import, which is why
// store_skin_package runs replace_block again under the write lock.
std::variant<nlohmann::ordered_json, std::string> inspect_skin_package(CustomSkinStore& store,
                                                                       std::string_view file_b64) {
  auto decoded = decode_skin_file_b64(file_b64);
  if (auto* problem = std::get_if<std::string>(&decoded)) return *problem;
  auto parsed = parse_skin_package(std::get<DecodedSkinFile>(decoded).bytes, store.public_key_hex());
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  const auto& package = std::get<VerifiedSkinPackage>(parsed);
  auto held = store.skins_lock().read();
  if (!held) return std::string("读取皮肤状态失败，请重试");
  // Looked up by the payload's own id, as a page import would store it; a market copy goes under a
  // different key.
  const StoredSkin* old = find_skin(store, package.payload.id);
  const auto block = replace_block(old, package, store.skins_.size());
  nlohmann::ordered_json result;
  // The import time is 0 because nothing has been stored yet.
  result["skin"] = build_custom_skin_info(package.payload, package.is_official, package.is_marketplace, 0);
  result["willReplace"] = old != nullptr;
  result["previousVersion"] = old ? optional_json(old->payload.skin_version) : optional_json(std::nullopt);
  result["previousName"] = old ? nlohmann::ordered_json(old->payload.name) : nlohmann::ordered_json(nullptr);
  result["textureSlots"] = skin_texture_slots(package.payload);
  result["canImport"] = !block.has_value();
  result["blockReason"] = block ? nlohmann::ordered_json(*block) : nlohmann::ordered_json(nullptr);
  return result;
}

// Parsing and the mode checks need no store state, so they run before the lock is taken. From the
// lock on, the order is rules, files, tombstone, map: a refusal or a complete write failure leaves
// the map and tombstones as they were.
std::variant<SkinStoreOutcome, std::string> store_skin_package(CustomSkinStore& store, std::string_view bytes,
                                                               SkinStoreMode mode,
                                                               const std::optional<std::string>& owner_account_id) {
  const std::vector<std::filesystem::path> folders = store.folders();
  if (folders.empty()) return std::string("无法定位应用数据目录，暂无法导入皮肤");
  auto parsed = parse_skin_package(bytes, store.public_key_hex());
  if (auto* problem = std::get_if<std::string>(&parsed)) return *problem;
  auto& package = std::get<VerifiedSkinPackage>(parsed);
  const bool cloud = mode == SkinStoreMode::kCloudDelivered;
  if (cloud && !(package.is_official && package.payload.v == 4))
    return std::string("云端下发皮肤必须是官方签名的账号绑定皮肤（v4）");
  // Copied rather than referenced, because the payload is moved into the stored skin further down
  // while the id is still needed.
  std::string id = package.payload.id;
  std::optional<std::string> owner;
  if (mode == SkinStoreMode::kMarketCopy) {
    if (!package.is_marketplace) return std::string(kMarketOnly);
    auto key = packages::market_copy_key(package.payload.marketplace_skin_id);
    if (!key) return std::string("广场皮肤包缺少有效的作品 ID");
    if (!owner_account_id) return std::string("广场皮肤需登录帕维账号后安装");
    // From here the work's key replaces the payload id for the lookup, the file name, the
    // tombstone and the map entry, so installing the same work again finds its earlier copy.
    id = std::move(*key);
    owner = owner_account_id;
  }

  auto held = store.skins_lock().write();
  if (!held) return std::string(kWriteLockFailed);
  const StoredSkin* old = find_skin(store, id);
  if (auto block = replace_block(old, package, store.skins_.size())) return *block;

  std::string content;
  if (cloud) {
    // Received bytes are kept exactly, so the recorded digest equals the digest of the delivery.
    // install_synced_skin relies on that to recognise an identical package; re-serialising could
    // change the bytes and defeat the comparison.
    if (!packages::is_valid_utf8(bytes)) return std::string("云端皮肤数据编码无效");
    content = std::string(bytes);
  } else {
    SignedSkinEnvelope envelope = package.envelope;
    envelope.owner_account_id = owner;  // a file the user imports never claims one
    content = serialize_skin_envelope(envelope);
  }
  bool written = false;
  std::string last_failure;
  // One successful write is enough. With two folders, if the first fails and the second succeeds,
  // the skin counts as stored; an error is returned only when no folder took the file.
  for (const auto& folder : folders) {
    if (auto failure = write_file_locked(skin_file_path(folder, id), content))
      last_failure = *failure;
    else
      written = true;
  }
  if (!written) return "写入本地皮肤文件失败：" + last_failure;

  // A skin that is stored again is no longer deleted, so its tombstone goes. The file is rewritten
  // only if an entry was really erased, and the guard lives through the write, as
  // write_skin_tombstones requires.
  if (auto tombstones = store.tombstones_lock().write())
    if (store.tombstones_.erase(id) > 0) write_skin_tombstones(store);

  SkinStoreOutcome outcome;
  // Must run before the payload is moved below. A cloud delivery makes no upload request, since it
  // has just come from there.
  if (!cloud && package.payload.v == 4) outcome.upload_request = std::make_pair(id, content);
  if (old) {
    outcome.replaced = true;
    outcome.previous_version = old->payload.skin_version;
  }
  StoredSkin skin{std::move(package.payload), packages::sha256_hex(content), store.now_secs(), package.is_official,
                  package.is_marketplace, owner};
  // The id is passed separately because a market copy's key differs from the id inside its
  // payload. The record is built before the skin is moved into the map.
  outcome.skin = build_custom_skin_info(skin.payload, skin.is_official, skin.is_marketplace, skin.imported_at, id);
  store.skins_.insert_or_assign(id, std::move(skin));
  return outcome;
}

std::variant<SkinStoreOutcome, std::string> import_skin_package(CustomSkinStore& store, const StoreEvents& events,
                                                               std::string_view file_b64) {
  auto decoded = decode_skin_file_b64(file_b64);
  if (auto* problem = std::get_if<std::string>(&decoded)) return *problem;
  auto outcome = store_skin_package(store, std::get<DecodedSkinFile>(decoded).bytes, SkinStoreMode::kLocal);
  if (std::holds_alternative<SkinStoreOutcome>(outcome)) {
    events.tray();
    emit_custom_skins_updated(store, events);
  }
  return outcome;
}

// Takes an id with or without the page prefix. The id is validated before it becomes part of a
// file path, and the write lock covers both the files and the map.
std::variant<SkinDeleteOutcome, std::string> delete_skin_file(CustomSkinStore& store, std::string_view text,
                                                              std::optional<uint64_t> deleted_at) {
  const std::string id(strip_page_prefix(packages::trim_unicode(text)));
  if (!is_valid_skin_id(id) && !packages::is_market_copy_key(id)) return std::string("无效的定制皮肤 ID");
  const std::vector<std::filesystem::path> folders = store.folders();
  if (folders.empty()) return std::string("无法定位应用数据目录");
  auto held = store.skins_lock().write();
  if (!held) return std::string(kWriteLockFailed);
  bool file_removed = false;
  std::optional<std::string> failure;
  // Goes through all folders even after a failure and keeps the first error. On failure the map
  // entry stays, so the deletion can be repeated; files already gone are not errors then.
  for (const auto& folder : folders) {
    RemoveResult result = remove_file(skin_file_path(folder, id));
    file_removed = file_removed || result.removed;
    if (result.error && !failure) failure = "删除本地皮肤文件失败：" + *result.error;
  }
  if (failure) return *failure;
  auto it = store.skins_.find(id);
  // A file without a map entry still counts as deleted, but leaves no tombstone, because its kind
  // is unknown.
  if (it == store.skins_.end() && !file_removed) return std::string("未找到该定制皮肤");
  SkinDeleteOutcome outcome{id, std::nullopt, false};
  if (it != store.skins_.end()) {
    // Moved out first, because erasing the entry invalidates the iterator and the fields are still
    // read below.
    const StoredSkin removed = std::move(it->second);
    store.skins_.erase(it);
    if (removed.is_marketplace) outcome.marketplace_skin_id = removed.payload.marketplace_skin_id;
    if (removed.cloud_backed()) {
      outcome.tombstoned = true;
      if (auto tombstones = store.tombstones_lock().write()) {
        const uint64_t at = deleted_at.value_or(store.now_secs());
        auto [entry, added] = store.tombstones_.emplace(id, at);
        // The later deletion time wins: with 100 recorded, a deletion at 90 keeps 100 and one at
        // 120 raises it to 120.
        if (!added) entry->second = std::max(entry->second, at);
        write_skin_tombstones(store);
      }
    }
  }
  return outcome;
}

std::variant<SkinDeleteOutcome, std::string> remove_custom_skin(CustomSkinStore& store, const StoreEvents& events,
                                                                std::string_view text) {
  auto outcome = delete_skin_file(store, text);
  if (std::holds_alternative<SkinDeleteOutcome>(outcome)) {
    events.tray();
    emit_custom_skins_updated(store, events);
  }
  return outcome;
}

std::optional<std::string> reveal_custom_skins_dir(const CustomSkinStore& store, FolderOpener& opener) {
  if (!store.skins_dir()) return std::string("无法定位应用数据目录");
  std::error_code error;
  // An existing folder is not an error here, so this creates the folder just when it is missing.
  std::filesystem::create_directories(*store.skins_dir(), error);
  if (error) return "创建皮肤目录失败：" + error.message();
  if (auto failure = opener.open_folder(*store.skins_dir())) return "打开皮肤目录失败：" + *failure;
  return std::nullopt;
}

// The items are copies, so they stay usable after the lock is released. A failed lock gives an
// empty list.
std::vector<CustomSkinMenuItem> list_custom_skins_for_menu(CustomSkinStore& store) {
  // Names and ids only: the menus are built on the main thread and need no textures.
  std::vector<CustomSkinMenuItem> items;
  auto held = store.skins_lock().read();
  if (!held) return items;
  for (const auto* entry : skins_in_list_order(store))
    items.push_back({std::string(kPagePrefix) + entry->first, entry->first, entry->second.payload.name});
  return items;
}

// Matches on the bare id, so a menu id and a plain id both find the skin. Empty text or a failed
// lock gives false.
bool find_custom_skin_for_menu(CustomSkinStore& store, std::string_view text) {
  text = packages::trim_unicode(text);
  if (text.empty()) return false;
  const std::string_view id = strip_page_prefix(text);
  for (const auto& item : list_custom_skins_for_menu(store))
    if (item.id == id) return true;
  return false;
}

}  // namespace pawvella
