// The cloud skin backup step: cloud tombstones, then a delete or a download per backup, then uploads.
#include <chrono>
#include <map>
#include <memory>

#include <sodium.h>

#include "account/sync/skin_decisions.h"
#include "account/sync/sync_context.h"
#include "account/sync/sync_replies.h"
#include "skins/package_codec.h"
#include "skins/skin_package.h"
#include "skins/skin_store.h"
#include "skins/skin_sync_ops.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using sync::sync_request;

// The id goes into the path unescaped, so it has to be checked first. Ids from the manifest pass
// is_valid_skin_id before they get here.
std::string skin_path(const std::string& id) { return "/v1/sync/skins/" + id; }

// For requests whose outcome does not matter to this run. If a delete fails, the next run compares
// the same times and can send it again.
void send_ignored(const SyncContext& context, HttpMethod method, const std::string& token, const std::string& id,
                  std::chrono::milliseconds timeout) {
  (void)context.client.request(sync_request(method, skin_path(id), token, {}, timeout, false));
}

// {"package_b64": "<standard Base64>"}, encoded in place at its final size.
std::string upload_body(const std::string& bytes) {
  static constexpr std::string_view kHead = R"({"package_b64":")";
  static constexpr std::string_view kTail = R"("})";
  // The libsodium macro counts the closing NUL, hence the -1 in the size. Three package bytes need
  // 5 here, that is 4 characters and the NUL, and the body becomes 16 + 5 + 2 - 1 = 22 characters.
  const size_t encoded = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string body(kHead.size() + encoded + kTail.size() - 1, '\0');
  body.replace(0, kHead.size(), kHead);
  sodium_bin2base64(body.data() + kHead.size(), encoded, reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  // Starts on the NUL that sodium_bin2base64 wrote and replaces it with the closing quote, so no
  // zero byte is left inside the JSON.
  body.replace(kHead.size() + encoded - 1, kTail.size(), kTail);
  return body;
}

// The package bytes of a backup, when the download answered exactly 200 with a decodable package.
std::optional<std::string> download(const SyncContext& context, const std::string& token, const std::string& id) {
  auto result = context.client.request(sync_request(
      HttpMethod::kGet, skin_path(id), token, [](const json& v) { return sync::read_skin_download_reply(v).has_value(); },
      25s, true));
  const auto* response = std::get_if<ApiResponse>(&result);
  if (!response || response->status != 200) return std::nullopt;
  const auto reply = sync::read_skin_download_reply(response->reply);
  if (!reply || !reply->ok || !reply->has_skin || !reply->package_b64) return std::nullopt;
  return packages::decode_base64_standard(trim_unicode(*reply->package_b64));
}

// Installs a downloaded package only when it carries the id it was fetched for.
bool install_for(CustomSkinStore& skins, const std::string& id, const std::string& bytes) {
  // Parsed once before the install just to compare ids. Otherwise a package that belongs to
  // another skin would be installed in answer to this download.
  auto parsed = parse_skin_package(bytes, skins.public_key_hex());
  const auto* package = std::get_if<VerifiedSkinPackage>(&parsed);
  if (!package || package->payload.id != id) return false;
  auto installed = install_synced_skin(skins, bytes);
  const bool* stored = std::get_if<bool>(&installed);
  // An install that returns an error or false does not count as a change.
  return stored && *stored;
}

}  // namespace

// Returns true when a local skin was removed or installed. False covers no skin store, an
// unreadable or refused manifest and a run that changed nothing locally, so it is not an error
// signal; uploads do not count either.
bool sync_skins(const SyncContext& context, const std::string& token) {
  CustomSkinStore* skins = context.skins;
  if (!skins) return false;
  auto result = context.client.request(sync_request(
      HttpMethod::kGet, "/v1/sync/skins", token,
      [](const json& v) { return sync::read_skins_manifest_reply(v).has_value(); }, 7s, true));
  const auto* response = std::get_if<ApiResponse>(&result);
  if (!response || response->status > 399) return false;
  auto manifest = sync::read_skins_manifest_reply(response->reply);
  if (!manifest || !manifest->ok) return false;

  bool changed = false;
  std::map<std::string, uint64_t> cloud_tombstones;
  for (const auto& tombstone : manifest->deleted) {
    cloud_tombstones[tombstone.skin_id] = tombstone.deleted_at;
    // Cloud deletions are applied before the local skins are listed, so a skin removed here is
    // neither compared with a backup nor uploaded again.
    if (remove_custom_skin_by_id(*skins, tombstone.skin_id, tombstone.deleted_at)) changed = true;
  }

  std::map<std::string, UploadableSkin> local;
  for (auto& candidate : list_uploadable_skins(*skins)) local.emplace(candidate.id, std::move(candidate));
  const std::map<std::string, uint64_t> local_tombstones = skin_tombstones_snapshot(*skins);
  std::map<std::string, sync::CloudSkinMetaApi> cloud_backups;

  for (const auto& meta : manifest->skins) {
    // An id that breaks the skin id rule never reaches a path.
    if (!is_valid_skin_id(meta.skin_id)) continue;
    // Noted before the delete and download decisions, so the upload pass sees what the manifest
    // listed, including backups whose delete was just sent.
    cloud_backups[meta.skin_id] = meta;
    // A tie goes to the deletion. A skin deleted here at 200 removes a backup updated at 200,
    // while a backup updated at 201 is newer and goes on to the download decision.
    if (auto gone = local_tombstones.find(meta.skin_id); gone != local_tombstones.end() && gone->second >= meta.updated_at) {
      send_ignored(context, HttpMethod::kDelete, token, meta.skin_id, 7s);
      continue;
    }
    const auto found = local.find(meta.skin_id);
    // The facts are directional: from is the side that would be copied and to is the side that
    // would be replaced. Here from is the cloud backup and to the local skin; the upload pass
    // below fills them the other way round.
    sync::SkinFacts facts;
    facts.other_present = found != local.end();
    facts.catalog = meta.source == "catalog";
    facts.from_version = meta.skin_version;
    facts.cloud_digest_empty = meta.package_sha256.empty();
    facts.from_time = meta.updated_at;
    if (facts.other_present) {
      facts.to_version = found->second.skin_version;
      facts.digests_equal = meta.package_sha256 == found->second.sha256;
      facts.to_time = found->second.imported_at;
    }
    if (!sync::decide(sync::kDownloadTable, facts)) continue;
    if (auto bytes = download(context, token, meta.skin_id); bytes && install_for(*skins, meta.skin_id, *bytes))
      changed = true;
  }

  for (const auto& [id, candidate] : local) {
    // Skips a skin deleted in the cloud at or after its local import, which would otherwise be
    // sent back. An import later than the deletion counts as new and can be uploaded.
    if (auto gone = cloud_tombstones.find(id); gone != cloud_tombstones.end() && gone->second >= candidate.imported_at)
      continue;
    const auto found = cloud_backups.find(id);
    sync::SkinFacts facts;
    facts.other_present = found != cloud_backups.end();
    facts.from_version = candidate.skin_version;
    facts.from_time = candidate.imported_at;
    // Without a cloud backup the remaining facts keep their defaults, and other_present false is
    // what tells the table so.
    if (facts.other_present) {
      facts.catalog = found->second.source == "catalog";
      facts.to_version = found->second.skin_version;
      facts.cloud_digest_empty = found->second.package_sha256.empty();
      facts.digests_equal = found->second.package_sha256 == candidate.sha256;
      facts.to_time = found->second.updated_at;
    }
    if (!sync::decide(sync::kUploadTable, facts)) continue;
    // Each package is read only when it is sent, and dropped before the next.
    auto bytes = read_uploadable_package(*skins, candidate);
    // A package that cannot be read is skipped, and the other uploads go on.
    if (!bytes) continue;
    // {"package_b64": …} written once at its final size: no copy of the package beyond its Base64 text.
    auto body = std::make_shared<std::string>(upload_body(*bytes));
    bytes.reset();
    ApiRequest request = sync_request(HttpMethod::kPut, skin_path(id), token, {}, 25s, false);
    request.body_text = std::move(body);
    (void)context.client.request(request);
  }

  // Announced once after all skins are done, not per skin, and left out when only uploads or cloud
  // deletes took place.
  if (changed) {
    context.publisher.emit_custom_skins_updated();
    context.publisher.refresh_tray();
  }
  return changed;
}

}  // namespace pawvella
