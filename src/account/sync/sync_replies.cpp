/*
 * Turns parsed JSON answers into typed records, or into nothing when a member it reads has the
 * wrong kind. Each read function tests its Reader right after building it, because accepted()
 * needs a boolean ok, and tests it again at the end, because a failed getter only sets a flag. The
 * cloud summary and the manifest entries go through Fields, where null fails too. Both classes
 * keep a reference to the JSON, so it must outlive them, while the records own copies. An answer
 * with ok false is still readable, and judging it is left to the caller.
 */
#include "account/sync/sync_replies.h"

#include <limits>

namespace pawvella::sync {
namespace {

using Json = nlohmann::json;

// Members of one answer object. `ok` is required; a null member counts as missing unless `null_fails`.
class Reader {
 public:
  // A value that is not an object makes find return null at once, so the missing flag leaves the
  // Reader unreadable without a lookup.
  explicit Reader(const Json& value) : value_(value), ok_(value.is_object()) {
    const Json* flag = find("ok", true);
    if (!flag || !flag->is_boolean()) ok_ = false;
  }
  bool readable() const { return ok_; }
  // Call only after readable() has returned true: at() throws when ok is missing, and get throws
  // when it is not a boolean.
  bool accepted() const { return value_.at("ok").get<bool>(); }

  // After the first failure every lookup returns null, so later getters give their empty value and
  // the failure stays until the final readable() check.
  const Json* find(const char* key, bool null_fails = false) {
    if (!ok_) return nullptr;
    const auto found = value_.find(key);
    if (found == value_.end()) return nullptr;
    if (found->is_null()) {
      if (null_fails) ok_ = false;
      return nullptr;
    }
    return &*found;
  }
  // A missing member reads as false. With null_fails set, {"ok":true} gives false, but the same
  // member present as null makes the whole answer unreadable.
  bool flag(const char* key, bool null_fails) {
    const Json* member = find(key, null_fails);
    if (!member) return false;
    if (!member->is_boolean()) return fail(false);
    return member->get<bool>();
  }
  std::optional<std::string> text(const char* key) {
    const Json* member = find(key);
    if (!member) return std::nullopt;
    if (!member->is_string()) return fail(std::optional<std::string>());
    return member->get<std::string>();
  }
  // Marks the answer unreadable and hands the value back, so that a getter can fail inside its
  // return statement.
  template <class T>
  T fail(T value) {
    ok_ = false;
    return value;
  }

 private:
  const Json& value_;
  bool ok_;
};

// Fields of a nested record: missing keeps the default, another kind (null included) fails.
class Fields {
 public:
  explicit Fields(const Json& value) : value_(value), ok_(value.is_object()) {}
  bool ok() const { return ok_; }
  // Accepts only what the parser stored as an unsigned integer: 5 passes, while -1 and 5.0 fail
  // the record. A value above max fails as well and is not clamped, and out keeps its default in
  // each of these cases.
  void count(uint64_t& out, const char* key, uint64_t max = std::numeric_limits<uint64_t>::max()) {
    const Json* member = find(key);
    if (!member) return;
    if (!member->is_number_unsigned() || member->get<uint64_t>() > max) {
      ok_ = false;
      return;
    }
    out = member->get<uint64_t>();
  }
  void flag(bool& out, const char* key) {
    const Json* member = find(key);
    if (!member) return;
    if (!member->is_boolean()) {
      ok_ = false;
      return;
    }
    out = member->get<bool>();
  }
  void text(std::string& out, const char* key, bool required = false) {
    const Json* member = find(key);
    if (!member) {
      if (required) ok_ = false;
      return;
    }
    if (!member->is_string()) {
      ok_ = false;
      return;
    }
    out = member->get<std::string>();
  }

 private:
  // Unlike Reader::find, this returns a null member as found, so the kind checks of the callers
  // reject it.
  const Json* find(const char* key) const {
    if (!ok_) return nullptr;
    const auto found = value_.find(key);
    return found == value_.end() ? nullptr : &*found;
  }
  const Json& value_;
  bool ok_;
};

// An empty object is readable and gives the defaults of CloudProgress. One bad field loses the
// whole summary, and with it the answer that carries it.
std::optional<CloudProgress> read_cloud_summary(const Json& value) {
  Fields fields(value);
  CloudProgress cloud;
  fields.count(cloud.stars, "stars");
  fields.count(cloud.unlocked_count, "unlocked_count");
  fields.count(cloud.fishing_discovered, "fishing_discovered_count");
  fields.count(cloud.fishing_workshop_level, "fishing_workshop_level");
  fields.count(cloud.restaurant_cleared_stages, "restaurant_cleared_stages");
  fields.count(cloud.rhythm_cleared_tracks, "rhythm_cleared_tracks");
  fields.flag(cloud.has_cosmetics, "has_cosmetics");
  fields.count(cloud.cosmetics_updated_at, "cosmetics_updated_at");
  fields.flag(cloud.has_settings, "has_settings");
  fields.count(cloud.settings_updated_at, "settings_updated_at");
  if (!fields.ok()) return std::nullopt;
  return cloud;
}

// A list member: missing or null gives none; each element read by `read`, any failure fails all.
template <class Item, class ReadItem>
bool read_list(Reader& reader, const char* key, std::vector<Item>& out, ReadItem read) {
  const Json* list = reader.find(key);
  if (!list) return true;
  if (!list->is_array()) return false;
  // Items read before a failure stay in out. That does no harm, because the caller drops the whole
  // reply when this returns false.
  for (const auto& element : *list) {
    auto item = read(element);
    if (!item) return false;
    out.push_back(std::move(*item));
  }
  return true;
}

}  // namespace

std::optional<AuthMeApiResp> read_auth_me_reply(const Json& value) {
  Reader reader(value);
  if (!reader.readable()) return std::nullopt;
  AuthMeApiResp reply;
  reply.ok = reader.accepted();
  reply.authenticated = reader.flag("authenticated", true);
  if (const Json* user = reader.find("user")) {
    // A missing or null user leaves the member empty, but one that is present and unreadable fails
    // the answer, so callers never mistake bad data for no data.
    reply.user = read_account_user(*user);
    if (!reply.user) return std::nullopt;
  }
  if (const Json* summary = reader.find("cloud_summary")) {
    reply.cloud_summary = read_cloud_summary(*summary);
    if (!reply.cloud_summary) return std::nullopt;
  }
  if (!reader.readable()) return std::nullopt;
  return reply;
}

std::optional<SyncPushApiResp> read_sync_push_reply(const Json& value) {
  Reader reader(value);
  if (!reader.readable()) return std::nullopt;
  SyncPushApiResp reply;
  reply.ok = reader.accepted();
  if (const Json* cursor = reader.find("cursor")) {
    reply.cursor = read_sync_cursor(*cursor);
    if (!reply.cursor) return std::nullopt;
  }
  // Copied whole without a look at its kind. Code that uses the snapshot has to test for an object
  // before it looks up a part.
  if (const Json* snapshot = reader.find("snapshot")) reply.snapshot = *snapshot;
  reply.message = reader.text("message");
  if (!reader.readable()) return std::nullopt;
  return reply;
}

std::optional<SyncPullApiResp> read_sync_pull_reply(const Json& value) {
  Reader reader(value);
  if (!reader.readable()) return std::nullopt;
  SyncPullApiResp reply;
  reply.ok = reader.accepted();
  reply.has_cloud_state = reader.flag("has_cloud_state", true);
  if (const Json* snapshot = reader.find("snapshot")) reply.snapshot = *snapshot;
  reply.message = reader.text("message");
  if (!reader.readable()) return std::nullopt;
  return reply;
}

std::optional<CloudSkinsManifestApi> read_skins_manifest_reply(const Json& value) {
  Reader reader(value);
  if (!reader.readable()) return std::nullopt;
  CloudSkinsManifestApi reply;
  reply.ok = reader.accepted();
  const bool skins_read = read_list(reader, "skins", reply.skins, [](const Json& item) -> std::optional<CloudSkinMetaApi> {
    Fields fields(item);
    CloudSkinMetaApi meta;
    uint64_t version = 0;
    fields.text(meta.skin_id, "skin_id", true);
    fields.text(meta.source, "source");
    fields.count(meta.updated_at, "updated_at");
    fields.text(meta.package_sha256, "package_sha256");
    // The limit keeps the cast to 32 bits exact: 4294967295 is accepted, and 4294967296 fails the
    // entry where the cast would have turned it into 0.
    fields.count(version, "skin_version", std::numeric_limits<uint32_t>::max());
    if (!fields.ok()) return std::nullopt;
    meta.skin_version = static_cast<uint32_t>(version);
    return meta;
  });
  const bool deleted_read =
      read_list(reader, "deleted", reply.deleted, [](const Json& item) -> std::optional<CloudSkinTombstoneApi> {
        Fields fields(item);
        CloudSkinTombstoneApi tombstone;
        fields.text(tombstone.skin_id, "skin_id", true);
        fields.count(tombstone.deleted_at, "deleted_at");
        if (!fields.ok()) return std::nullopt;
        return tombstone;
      });
  if (!skins_read || !deleted_read || !reader.readable()) return std::nullopt;
  return reply;
}

std::optional<CloudSkinDownloadResp> read_skin_download_reply(const Json& value) {
  Reader reader(value);
  if (!reader.readable()) return std::nullopt;
  CloudSkinDownloadResp reply;
  reply.ok = reader.accepted();
  if (const Json* skin = reader.find("skin")) {
    if (!skin->is_object()) return std::nullopt;
    reply.has_skin = true;
    // A skin without a package, or with a null one, stays readable with has_skin true and
    // package_b64 empty. The text is not decoded here, so a valid reply can still hold broken
    // Base64.
    if (const auto found = skin->find("package_b64"); found != skin->end() && !found->is_null()) {
      if (!found->is_string()) return std::nullopt;
      reply.package_b64 = found->get<std::string>();
    }
  }
  if (!reader.readable()) return std::nullopt;
  return reply;
}

}  // namespace pawvella::sync
