// The cloud skin backups of one account: manifest, download, upload (verified) and delete.
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "skins/skin_package.h"
#include "validate.h"

namespace pawvella::server {

namespace {

// The one payload version an upload may carry; lower and higher ones are refused alike.
constexpr uint32_t kAccountSkinSchema = 4;
constexpr const char* kBadSkinId = "皮肤 ID 格式非法";

// Sends descriptions only; the package bytes come from download_route, one skin at a time.
// Deletions go in a list of their own with their times, so a client can tell a deleted skin from
// one never backed up.
Reply manifest_route(Call& call) {
  Store& store = *call.ctx.store;
  const std::string& account = call.session->account_id;
  Json skins = Json::array();
  for (const SkinBackup& s : store.skin_manifest(account)) {
    skins.push_back(Json{{"skin_id", s.skin_id},
                         {"source", s.source},
                         {"updated_at", s.updated_at},
                         {"package_sha256", s.package_sha256},
                         {"skin_version", s.skin_version}});
  }
  Json deleted = Json::array();
  for (const SkinTombstone& t : store.skin_tombstones(account)) {
    deleted.push_back(Json{{"skin_id", t.skin_id}, {"deleted_at", t.deleted_at}});
  }
  return Reply{200, Json{{"ok", true}, {"skins", std::move(skins)}, {"deleted", std::move(deleted)}}};
}

Reply download_route(Call& call) {
  if (!is_skin_id(call.path_id)) return refuse(400, kBadSkinId);
  // The lookup is keyed by the session's account as well as the id.
  const auto skin = call.ctx.store->skin(call.session->account_id, call.path_id);
  if (!skin) return refuse(404, "云端没有这个皮肤备份");
  return Reply{200, Json{{"ok", true}, {"skin", {{"package_b64", packages::encode_base64_standard(skin->package)}}}}};
}

// Checks run from the cheap to the costly: id, body shape, base64, package, then quota and write
// inside the store. Nothing is stored until all the earlier ones pass.
Reply upload_route(Call& call) {
  if (!is_skin_id(call.path_id)) return refuse(400, kBadSkinId);
  const auto text = string_field(call.body, "package_b64");
  // The order matters: std::get<0> would throw on a FieldError. With package_b64 present, a size
  // of 1 means the body has no other member.
  if (std::holds_alternative<FieldError>(text) || !std::get<0>(text) || call.body.size() != 1) {
    return refuse(422, kBadRequest);
  }
  const auto bytes = packages::decode_base64_standard(packages::trim_unicode(*std::get<0>(text)));
  if (!bytes) return refuse(422, "皮肤包编码无效");
  auto parsed = parse_skin_package(*bytes, call.ctx.skin_public_key);
  if (auto* problem = std::get_if<std::string>(&parsed)) return refuse(422, *problem);
  const auto& package = std::get<VerifiedSkinPackage>(parsed);
  if (!package.is_official || package.payload.v != kAccountSkinSchema) {
    return refuse(422, "云端备份只接受官方签名的账号绑定皮肤（v4）");
  }
  // The id inside the package must be the one in the path, or the backup would be filed under
  // another skin's id.
  if (package.payload.id != call.path_id) return refuse(422, "皮肤包 ID 与地址不一致");
  // The hash is taken over the decoded bytes that are stored, so whitespace around the base64 text
  // does not change it.
  SkinBackup backup{call.path_id, "upload", *bytes, packages::sha256_hex(*bytes), package.payload.skin_version,
                    call.now_s()};
  const Store::SkinQuota quota{call.ctx.config.skin_limit, call.ctx.config.skin_bytes_limit};
  switch (call.ctx.store->put_skin(call.session->account_id, backup, quota)) {
    case Store::PutSkinResult::kStored:
      return Reply{200, Json{{"ok", true}}};
    case Store::PutSkinResult::kOverQuota:
      return refuse(422, "云端皮肤备份已达上限");
    // Leaves the switch for the shared 500 below.
    case Store::PutSkinResult::kFailed:
      break;
  }
  return refuse(500, kServerFault);
}

Reply delete_route(Call& call) {
  if (!is_skin_id(call.path_id)) return refuse(400, kBadSkinId);
  // A false from the store is answered as a server fault; this route has no 404 of its own.
  if (!call.ctx.store->delete_skin(call.session->account_id, call.path_id, call.now_s())) {
    return refuse(500, kServerFault);
  }
  return Reply{200, Json{{"ok", true}}};
}

}  // namespace

// The handlers dereference call.session, so these routes depend on the sign-in flag being true.
std::vector<Route> skin_routes() {
  // clang-format off
  return {
    {"GET", "/v1/sync/skins", true, BodyKind::kNone, manifest_route},
    {"GET", "/v1/sync/skins/{id}", true, BodyKind::kNone, download_route},
    {"PUT", "/v1/sync/skins/{id}", true, BodyKind::kSkin, upload_route},
    {"DELETE", "/v1/sync/skins/{id}", true, BodyKind::kNone, delete_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
