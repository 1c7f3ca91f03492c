// The product API's answers that cloud sync reads: unknown keys skipped, a value of the wrong kind makes
// the answer unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella::sync {

// ok and authenticated are separate answers: ok true with authenticated false is a good reply
// saying that the session is signed out.
struct AuthMeApiResp {
  bool ok = false;
  bool authenticated = false;
  std::optional<AccountUser> user;
  std::optional<CloudProgress> cloud_summary;
};

// An empty cursor means the server sent none, and the stored one is then kept. The snapshot can be
// JSON of any kind.
struct SyncPushApiResp {
  bool ok = false;
  std::optional<SyncCursor> cursor;
  std::optional<nlohmann::json> snapshot;
  std::optional<std::string> message;
};

struct SyncPullApiResp {
  bool ok = false;
  bool has_cloud_state = false;
  std::optional<nlohmann::json> snapshot;
  std::optional<std::string> message;
};

struct CloudSkinMetaApi {
  std::string skin_id;
  std::string source;
  uint64_t updated_at = 0;
  std::string package_sha256;
  uint32_t skin_version = 0;
};

// deleted_at is compared with a skin's local import time, and on a tie the deletion wins.
struct CloudSkinTombstoneApi {
  std::string skin_id;
  uint64_t deleted_at = 0;
};

struct CloudSkinsManifestApi {
  bool ok = false;
  std::vector<CloudSkinMetaApi> skins;
  std::vector<CloudSkinTombstoneApi> deleted;
};

// has_skin does not promise a package, so package_b64 must be tested as well before use.
struct CloudSkinDownloadResp {
  bool ok = false;
  bool has_skin = false;
  std::optional<std::string> package_b64;
};

std::optional<AuthMeApiResp> read_auth_me_reply(const nlohmann::json& value);
std::optional<SyncPushApiResp> read_sync_push_reply(const nlohmann::json& value);
std::optional<SyncPullApiResp> read_sync_pull_reply(const nlohmann::json& value);
std::optional<CloudSkinsManifestApi> read_skins_manifest_reply(const nlohmann::json& value);
std::optional<CloudSkinDownloadResp> read_skin_download_reply(const nlohmann::json& value);

}  // namespace pawvella::sync
