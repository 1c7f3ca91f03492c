// The market: the caller's library, packages of owned works, desktop pins, the keyboard feed and
// acquisitions with stars.
#include <algorithm>
#include <charconv>
#include <map>

#include "http/request_head.h"
#include "routes/market_cursors.h"
#include "routes/route_helpers.h"
#include "skins/package_codec.h"
#include "validate.h"

namespace pawvella::server {

namespace {

constexpr const char* kBadWorkId = "作品 ID 格式非法";
constexpr const char* kUnknownWork = "作品不存在或已下架";
constexpr const char* kNotOwned = "你还没有获得这个作品";
constexpr const char* kSlotsFull = "桌面槽位已满，请先移出一把后再装到桌面";
constexpr const char* kLibraryChanged = "云端作品库刚刚有变化，请重新同步";
// Higher pages are lowered to this. Multiplied by the largest limit, 50, it still fits easily in
// 64 bits.
constexpr uint64_t kMaxFeedPage = UINT32_MAX;
constexpr uint64_t kMaxFeedLimit = 50;
constexpr uint64_t kMaxLibraryLimit = 500;
// The whole library is read this many entries at a time, and tried again this often when it keeps changing;
// each entry takes about this much work memory while its reply is made.
constexpr uint64_t kWholeLibraryPage = 1000;
constexpr int kWholeLibraryAttempts = 3;
constexpr uint64_t kLibraryEntryBytes = 512;
// A feed reply never grows past this, whatever its works hold.
constexpr size_t kFeedReplyBytes = 256 * 1024;

// A work without an author id gives null. An author without a chosen name gets the plain neutral
// name, as the short uid stands beside it.
Json author_json(const Work& w) {
  if (!w.author_id) return nullptr;
  return Json{{"shortUid", w.author_short_uid}, {"displayName", public_name(w.author_name, w.author_short_uid, false)}};
}

// The item does not name its kind; callers show it by putting the item in the "items" or the
// "keyboards" list.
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

// A whole number query value clamped to [1, max]; the default when absent; none when not a number.
std::optional<uint64_t> clamped_param(const std::string& query, const char* name, uint64_t fallback, uint64_t max) {
  const auto text = query_param(query, name);
  if (!text) return fallback;
  uint64_t n = 0;
  const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  // Checked before the range, since from_chars moves past all digits even when the number is too
  // large: "99999999999999999999" becomes max, but the same digits followed by "x" are refused.
  // With a max of 500, "900" gives 500 and "0" gives 1.
  if (text->empty() || ptr != text->data() + text->size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) return max;
  if (ec != std::errc()) return std::nullopt;
  return std::clamp<uint64_t>(n, 1, max);
}

// Shared by the whole and the paged reply. The revision goes out as text because a client that
// holds JSON numbers as doubles would lose digits above 2^53.
Json library_counts(const ServerConfig& c, const LibraryPage& page) {
  return Json{{"pinned_count", page.skins_pinned},
              {"pin_limit", c.pin_limit},
              {"keyboard_pinned_count", page.keyboards_pinned},
              {"keyboard_pin_limit", c.keyboard_pin_limit},
              {"total", page.total},
              {"revision", std::to_string(page.revision)}};
}

// The position to read on from, or none on the last page. A page with has_more set must hold an
// entry, since its last one makes the cursor.
std::optional<LibraryCursor> cursor_after(const LibraryPage& page) {
  if (!page.has_more) return std::nullopt;
  const LibraryEntry& last = page.entries.back();
  return LibraryCursor{last.pinned, last.acquired_at, last.work.id};
}

// The whole library in one reply, as clients that do not page ask for it: read in pages of one moment of
// the library (read again when it changes meanwhile) and written as text page by page, within work memory.
Reply whole_library_route(Call& call) {
  Store& store = *call.ctx.store;
  const std::string& me = call.session->account_id;
  // One entry is read just to learn the total, so that work memory is taken before any large text
  // is built.
  const auto first = store.library_page(me, LibraryQuery{1, {}});
  if (!first) return refuse(500, kServerFault);
  // For 2000 entries this asks for 2000 * 512 = 1024000 bytes, to which take_work_memory adds its
  // base amount.
  auto memory = take_work_memory(call, first->total * kLibraryEntryBytes, 1);
  if (auto* busy = std::get_if<Reply>(&memory)) return std::move(*busy);
  for (int attempt = 0; attempt < kWholeLibraryAttempts; ++attempt) {
    // Declared inside the loop so that each attempt starts with empty lists and no cursor; entries
    // of an abandoned attempt must not mix with the next.
    std::string items;
    std::string keyboards;
    std::optional<LibraryPage> page;
    std::optional<LibraryCursor> after;
    uint64_t revision = 0;
    bool moved = false;
    do {
      page = store.library_page(me, LibraryQuery{kWholeLibraryPage, after});
      if (!page) return refuse(500, kServerFault);
      // The first page has no cursor and sets the revision that the later pages must match.
      if (!after) revision = page->revision;
      moved = page->revision != revision;
      for (const LibraryEntry& e : page->entries) {
        std::string& list = e.work.kind == "keyboard" ? keyboards : items;
        list += list.empty() ? "" : ",";
        list += library_item(e).dump(-1, ' ', false, Json::error_handler_t::replace);
      }
      after = cursor_after(*page);
    } while (after && !moved);
    // The pages come from two revisions, so their text is thrown away and the reading starts again
    // from the first page.
    if (moved) continue;
    Json tail = library_counts(call.ctx.config, *page);
    tail["has_more"] = false;
    tail["next_after"] = nullptr;
    std::string text = tail.dump(-1, ' ', false, Json::error_handler_t::replace);
    // Puts the finished lists right behind the opening brace. The trailing comma is valid because
    // the tail always has fields after it. This way the entries are never held as one large JSON
    // value.
    text.insert(1, "\"ok\":true,\"items\":[" + items + "],\"keyboards\":[" + keyboards + "],");
    // The reply takes the ticket along, cut down to the size of the text, so the memory stays
    // accounted for after this route returns.
    return text_reply(200, std::move(text), std::get<WorkTicket>(memory));
  }
  // The library changed during every attempt; the client has to ask again.
  return refuse(503, kServerFault);
}

// The whole library when the query names no page; else one page of it after the cursor given. A cursor
// made before the library last changed is refused, so a client never joins pages of two moments.
Reply library_route(Call& call) {
  const auto limit_text = query_param(call.query, "limit");
  const auto after_text = query_param(call.query, "after");
  // Either parameter alone makes it a paged request; with only "after" the limit is 200.
  if (!limit_text && !after_text) return whole_library_route(call);
  std::optional<LibraryAfter> after;
  const auto limit = clamped_param(call.query, "limit", 200, kMaxLibraryLimit);
  if (after_text) after = read_library_cursor(*after_text);
  // A cursor that cannot be read is refused. Treating it as absent would send the client back to
  // the first page.
  if (!limit || (after_text && !after)) return refuse(422, kBadRequest);
  LibraryQuery q{*limit, {}};
  if (after) q.after = after->cursor;
  const auto page = call.ctx.store->library_page(call.session->account_id, q);
  if (!page) return refuse(500, kServerFault);
  // Compared with the revision the page itself was read under, so a change just before the read is
  // noticed too. The code field lets a client tell this conflict from others and start over.
  if (after && after->revision != page->revision) {
    Reply r = refuse(409, kLibraryChanged);
    r.body["code"] = "library_changed";
    return r;
  }
  Json items = Json::array();
  Json keyboards = Json::array();
  for (const LibraryEntry& e : page->entries) (e.work.kind == "keyboard" ? keyboards : items).push_back(library_item(e));
  Json next = nullptr;
  // The next cursor carries this page's revision, which the check above compares when it comes
  // back.
  if (const auto cursor = cursor_after(*page)) next = library_cursor_text(LibraryAfter{*cursor, page->revision});
  Json body = library_counts(call.ctx.config, *page);
  body.update({{"ok", true},
               {"items", std::move(items)},
               {"keyboards", std::move(keyboards)},
               {"has_more", page->has_more},
               {"next_after", std::move(next)}});
  return Reply{200, std::move(body)};
}

Reply package_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  const auto work = call.ctx.store->work(call.path_id);
  if (!work) return refuse(404, kUnknownWork);
  const std::string& me = call.session->account_id;
  // Authors get their own works without having acquired them; ownership is looked up only for
  // others. A work without an author matches nobody here.
  if (work->author_id != me && !call.ctx.store->owns_work(me, work->id)) return refuse(403, kNotOwned);
  // The envelope is stored as text and parsed so that it nests in the reply as JSON and not as a
  // quoted string. Text that does not parse is a server fault.
  Json envelope = Json::parse(work->envelope, nullptr, false);
  if (envelope.is_discarded()) return refuse(500, kServerFault);
  return Reply{200, Json{{"ok", true}, {"asset_kind", work->kind}, {"envelope", std::move(envelope)}}};
}

Reply pin_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  const auto flag = call.body.find("pinned_desktop");
  // Only a real boolean counts: a missing flag, null, 0 or "true" is refused and changes no pin.
  if (flag == call.body.end() || !flag->is_boolean()) return refuse(422, kBadRequest);
  const ServerConfig& c = call.ctx.config;
  // Both limits go along with the change, and the store reports kFull when there is no room. The
  // switch has no default, so a new PinResult can draw a compiler warning; kFailed leaves it for
  // the 500 below.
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

// The viewer part is null for a visitor who is not signed in, so clients can tell that apart from
// a viewer who owns nothing.
Json feed_item(const Work& w, const Json& viewer) {
  return Json{{"id", w.id},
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
              {"viewer", viewer}};
}

Reply feed_route(Call& call) {
  FeedQuery q;
  q.kind = query_param(call.query, "kind").value_or("keyboard");
  q.sort = query_param(call.query, "sort").value_or("hot");
  // An empty sort means the default, while an empty kind is refused below.
  if (q.sort.empty()) q.sort = "hot";
  const auto page = clamped_param(call.query, "page", 1, kMaxFeedPage);
  const auto limit = clamped_param(call.query, "limit", 24, kMaxFeedLimit);
  const auto search = query_param(call.query, "q");
  const auto after_text = query_param(call.query, "after");
  if (after_text) q.after = read_feed_cursor(*after_text);
  // The search text is measured as sent, before trimming, so spaces around it count towards the 64
  // characters.
  if (q.kind != "keyboard" || !page || !limit || (after_text && !q.after) ||
      (q.sort != "hot" && q.sort != "featured" && q.sort != "latest" && q.sort != "free") ||
      (search && (!is_valid_utf8(*search) || count_chars(*search) > 64))) {
    return refuse(422, kBadRequest);
  }
  q.page = *page;
  q.limit = *limit;
  q.q = search ? std::string(trim_white(*search)) : std::string();
  const auto found = call.ctx.store->feed(q);
  if (!found) return refuse(500, kServerFault);
  // The viewer's own relation to the page's works only.
  std::map<std::string, bool> held;
  // Signing in is optional here. In the map a key means the viewer holds the work, and its value
  // says whether it is pinned.
  if (call.session) {
    std::vector<std::string> ids;
    for (const Work& w : found->works) ids.push_back(w.id);
    auto marks = call.ctx.store->held_works(call.session->account_id, ids);
    if (!marks) return refuse(500, kServerFault);
    held = std::move(*marks);
  }
  Json items = Json::array();
  size_t bytes = 0;
  bool cut = false;
  const Work* last = nullptr;
  for (const Work& w : found->works) {
    Json viewer = nullptr;
    if (call.session) {
      const auto mine = held.find(w.id);
      viewer = Json{{"owned", mine != held.end()},
                    {"isAuthor", w.author_id == call.session->account_id},
                    {"liked", false},
                    {"favorited", false},
                    {"pinnedDesktop", mine != held.end() && mine->second}};
    }
    Json item = feed_item(w, viewer);
    // Adds up the items as they will be written. With 260000 bytes listed, a work of 4000 would
    // reach 264000, above the limit of 262144, so the page ends before it.
    bytes += item.dump(-1, ' ', false, Json::error_handler_t::replace).size();
    // The listed texts are cut already; the budget holds whatever else a work carries.
    if (bytes > kFeedReplyBytes && last) {
      cut = true;
      break;
    }
    items.push_back(std::move(item));
    last = &w;
  }
  // Works cut off for size count as more even when the store had no further page.
  const bool more = found->has_more || cut;
  Json next = nullptr;
  // Made from the last work listed, not the last one found, so that the works cut off still lie
  // after the cursor.
  if (more && last) next = feed_cursor_text(FeedCursor{last->is_featured, hot_score(*last), last->created_at, last->id});
  return Reply{200, Json{{"ok", true},
                         {"items", std::move(items)},
                         {"page", q.page},
                         {"total", found->total},
                         {"has_more", more},
                         {"next_after", std::move(next)}}};
}

Reply acquire_route(Call& call) {
  if (!is_work_id(call.path_id)) return refuse(400, kBadWorkId);
  // A hash of the work id and the body: repeating the request gives the same key, and another work
  // or body gives a different one. The account is not part of it and goes to the store separately.
  const std::string key = packages::sha256_hex("acquire\n" + call.path_id + "\n" + call.body.dump());
  const AcquireOutcome out = call.ctx.store->acquire(call.session->account_id, call.path_id, key, call.now_s(),
                                                     call.ctx.config.keyboard_pin_limit);
  switch (out.status) {
    case AcquireOutcome::kUnknown:
      return refuse(404, kUnknownWork);
    case AcquireOutcome::kShort: {
      // With a price of 30 and a balance of 12 the message names 18 missing stars; both numbers
      // also go out as fields.
      Reply r = refuse(409, "星星不足，还差 " + std::to_string(out.price - out.balance) + " ✦");
      r.body["price_stars"] = out.price;
      r.body["balance_stars"] = out.balance;
      return r;
    }
    case AcquireOutcome::kAcquired:
    case AcquireOutcome::kAlreadyOwned: {
      // A work already owned is a success, not an error, so a repeated request gets 200 with a
      // price of 0 and the balance.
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

// The third field is true for the routes whose handlers use call.session without testing it;
// feed_route tests it and can do without. pin_route and acquire_route read call.body and therefore
// name a body kind.
std::vector<Route> market_routes() {
  // clang-format off
  return {
    {"GET", "/v1/market/library", true, BodyKind::kNone, library_route, Lane::kRecords},
    {"GET", "/v1/market/skins/{id}/package", true, BodyKind::kNone, package_route},
    {"PATCH", "/v1/market/library/{id}", true, BodyKind::kSmall, pin_route},
    {"GET", "/v1/market/skins", false, BodyKind::kNone, feed_route, Lane::kMarket, true},
    {"POST", "/v1/market/skins/{id}/acquire", true, BodyKind::kSmall, acquire_route},
  };
  // clang-format on
}

}  // namespace pawvella::server
