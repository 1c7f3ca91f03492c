// The market: the caller's library, packages of owned works, desktop pins, the keyboard feed and
// acquisitions with stars.
#include <algorithm>
#include <charconv>
#include <map>

#include "http/request_head.h"
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr const char* kBadWorkId = "作品 ID 格式非法";
constexpr const char* kUnknownWork = "作品不存在或已下架";
constexpr const char* kNotOwned = "你还没有获得这个作品";
constexpr const char* kSlotsFull = "桌面槽位已满，请先移出一把后再装到桌面";
constexpr uint64_t kMaxFeedPage = 50;
constexpr uint64_t kMaxFeedLimit = 50;

Json author_json(const Work& w) {
  if (!w.author_id) return nullptr;
  return Json{{"shortUid", w.author_short_uid}, {"displayName", public_name(w.author_name, w.author_short_uid, false)}};
}

Json library_item(const LibraryEntry& e) {
  const Work& w = e.work;
  return Json{{"id", w.id},
              {"slug", w.slug},
              {"name", w.name},
              {"species", w.species},
              {"skinVersion", w.skin_version},
              {"priceStars", w.price_stars},
              {"allowRemix", w.allow_remix},
              {"pinnedDesktop", e.pinned},
              {"coverUrl", w.cover_url},
              {"source", e.source},
              {"author", author_json(w)}};
}

Reply library_route(Call& call) {
  Json items = Json::array();
  Json keyboards = Json::array();
  uint64_t pinned = 0;
  uint64_t keyboards_pinned = 0;
  for (const LibraryEntry& e : call.ctx.store->library(call.session->account_id)) {
    const bool keyboard = e.work.kind == "keyboard";
    (keyboard ? keyboards : items).push_back(library_item(e));
    if (e.pinned) ++(keyboard ? keyboards_pinned : pinned);
  }
  const ServerConfig& c = call.ctx.config;
  return Reply{200, Json{{"ok", true},
                         {"items", std::move(items)},
                         {"pinned_count", pinned},
                         {"pin_limit", c.pin_limit},
                         {"keyboards", std::move(keyboards)},
                         {"keyboard_pinned_count", keyboards_pinned},
                         {"keyboard_pin_limit", c.keyboard_pin_limit}}};
}

Reply package_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  const auto work = call.ctx.store->work(call.path_id);
  if (!work) return refuse(404, kUnknownWork);
  const std::string& me = call.session->account_id;
  if (work->author_id != me && !call.ctx.store->owns_work(me, work->id)) return refuse(403, kNotOwned);
  Json envelope = Json::parse(work->envelope, nullptr, false);
  if (envelope.is_discarded()) return refuse(500, kServerFault);
  return Reply{200, Json{{"ok", true}, {"asset_kind", work->kind}, {"envelope", std::move(envelope)}}};
}

Reply pin_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  const auto flag = call.body.find("pinned_desktop");
  if (flag == call.body.end() || !flag->is_boolean()) return refuse(422, kBadRequest);
  const ServerConfig& c = call.ctx.config;
  switch (call.ctx.store->set_pin(call.session->account_id, call.path_id, flag->get<bool>(), c.pin_limit,
                                  c.keyboard_pin_limit)) {
    case PinResult::kDone:
      return Reply{200, Json{{"ok", true}}};
    case PinResult::kNotOwned:
      return refuse(404, kNotOwned);
    case PinResult::kFull:
      return refuse(409, kSlotsFull);
    case PinResult::kFailed:
      break;
  }
  return refuse(500, kServerFault);
}

// A whole number query value clamped to [1, max]; the default when absent; none when not a number.
std::optional<uint64_t> clamped_param(const std::string& query, const char* name, uint64_t fallback, uint64_t max) {
  const auto text = query_param(query, name);
  if (!text) return fallback;
  uint64_t n = 0;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (text->empty() || ptr != text->data() + text->size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return max;
  if (ec != std::errc()) return std::nullopt;
  return std::clamp<uint64_t>(n, 1, max);
}

Reply feed_route(Call& call) {
  FeedQuery q;
  q.kind = query_param(call.query, "kind").value_or("keyboard");
  q.sort = query_param(call.query, "sort").value_or("hot");
  if (q.sort.empty()) q.sort = "hot";
  const auto page = clamped_param(call.query, "page", 1, kMaxFeedPage);
  const auto limit = clamped_param(call.query, "limit", 24, kMaxFeedLimit);
  const auto search = query_param(call.query, "q");
  if (q.kind != "keyboard" || !page || !limit ||
      (q.sort != "hot" && q.sort != "featured" && q.sort != "latest" && q.sort != "free") ||
      (search && (!is_valid_utf8(*search) || count_chars(*search) > 64))) {
    return refuse(422, kBadRequest);
  }
  q.page = *page;
  q.limit = *limit;
  q.q = search ? std::string(trim_white(*search)) : std::string();
  const auto found = call.ctx.store->feed(q);
  if (!found) return refuse(500, kServerFault);
  // The viewer's own relation to each work, from one library read.
  std::map<std::string, bool> owned;
  if (call.session) {
    for (const LibraryEntry& e : call.ctx.store->library(call.session->account_id)) owned[e.work.id] = e.pinned;
  }
  Json items = Json::array();
  for (const Work& w : found->works) {
    Json viewer = nullptr;
    if (call.session) {
      const auto mine = owned.find(w.id);
      viewer = Json{{"owned", mine != owned.end()},
                    {"isAuthor", w.author_id == call.session->account_id},
                    {"liked", false},
                    {"favorited", false},
                    {"pinnedDesktop", mine != owned.end() && mine->second}};
    }
    items.push_back(Json{{"id", w.id},
                         {"slug", w.slug},
                         {"name", w.name},
                         {"description", w.description},
                         {"priceStars", w.price_stars},
                         {"allowRemix", w.allow_remix},
                         {"skinVersion", w.skin_version},
                         {"coverUrl", w.cover_url},
                         {"isFeatured", w.is_featured},
                         {"likesCount", w.likes_count},
                         {"salesCount", w.sales_count},
                         {"author", author_json(w)},
                         {"viewer", std::move(viewer)}});
  }
  return Reply{200, Json{{"ok", true},
                         {"items", std::move(items)},
                         {"page", q.page},
                         {"total", found->total},
                         {"has_more", q.page * q.limit < found->total}}};
}

Reply acquire_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  const std::string key = packages::sha256_hex("acquire\n" + call.path_id + "\n" + call.body.dump());
  const AcquireOutcome out = call.ctx.store->acquire(call.session->account_id, call.path_id, key, call.now_s(),
                                                     call.ctx.config.keyboard_pin_limit);
  switch (out.status) {
    case AcquireOutcome::kUnknown:
      return refuse(404, kUnknownWork);
    case AcquireOutcome::kShort: {
      Reply r = refuse(409, "星星不足，还差 " + std::to_string(out.price - out.balance) + " ✦");
      r.body["price_stars"] = out.price;
      r.body["balance_stars"] = out.balance;
      return r;
    }
    case AcquireOutcome::kAcquired:
    case AcquireOutcome::kAlreadyOwned: {
      const bool owned = out.status == AcquireOutcome::kAlreadyOwned;
      return Reply{200, Json{{"ok", true},
                             {"price_stars", owned ? 0 : out.price},
                             {"balance_stars", out.balance},
                             {"already_owned", owned},
                             {"auto_pinned_desktop", out.auto_pinned}}};
    }
    case AcquireOutcome::kFailed:
      break;
  }
  return refuse(500, kServerFault);
}

}  // namespace

std::vector<Route> market_routes() {
  // clang-format off
  return {
    {"GET", "/v1/market/library", true, BodyKind::kNone, library_route},
    {"GET", "/v1/market/skins/{id}/package", true, BodyKind::kNone, package_route},
    {"PATCH", "/v1/market/library/{id}", true, BodyKind::kSmall, pin_route},
    {"GET", "/v1/market/skins", false, BodyKind::kNone, feed_route, Lane::kGeneral, true},
    {"POST", "/v1/market/skins/{id}/acquire", true, BodyKind::kSmall, acquire_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
