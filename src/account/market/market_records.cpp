/*
 * Turns the market's reply JSON into records, and the answers built from them back into JSON. A
 * read function wraps its value in a RecordReader, pulls out one field after another and asks
 * reader.ok() at the end, so a bad field yields no record instead of a half-filled one. Helpers
 * add 32-bit counts, fields that may be null, nested records and arrays; a failed inner record
 * fails the outer one. The writers build ordered JSON, whose key order is the order of the
 * assignments. Cover addresses and package text are handled last, without a reader.
 */
#include "account/market/market_records.h"

#include <algorithm>
#include <limits>

#include "account/record_reader.h"
#include "util/utf8_text.h"

namespace pawvella {
namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

// An absent member keeps the field's default, while a negative, fractional, textual or null one
// fails the record. The range test runs on the 64-bit value before the cast, since 4294967296
// would otherwise be narrowed to 0.
void count32(RecordReader& reader, uint32_t& out, std::string_view name, std::string_view alias = {}) {
  const json* member = reader.find(name, alias);
  if (!member) return;
  if (!member->is_number_unsigned() || member->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
    reader.fail();
    return;
  }
  out = static_cast<uint32_t>(member->get<uint64_t>());
}

// Unlike in count32, a missing member fails the record: without "ok" the caller could not tell an
// acceptance from a refusal.
void required_ok(RecordReader& reader, bool& out) {
  const json* member = reader.find("ok");
  if (!member || !member->is_boolean()) {
    reader.fail();
    return;
  }
  out = member->get<bool>();
}

// "… or null": null is absent; any other kind than `is_kind` fails the record.
template <class T>
void nullable(RecordReader& reader, std::optional<T>& out, std::string_view name,
              bool (json::*is_kind)() const noexcept) {
  const json* member = reader.find(name);
  if (!member || member->is_null()) return;
  // The kind test has to suit T, because get<T>() throws on some kinds and silently converts
  // others, such as a negative number into a huge uint64_t. Strings go with is_string, uint64_t
  // with is_number_unsigned, bool with is_boolean.
  if (!(member->*is_kind)()) {
    reader.fail();
    return;
  }
  out = member->get<T>();
}

// The counterpart of nullable for nested objects. A null author leaves the item without one, but a
// malformed author makes the whole item unreadable.
template <class T, class Read>
void nullable_record(RecordReader& reader, std::optional<T>& out, std::string_view name, Read read) {
  const json* member = reader.find(name);
  if (!member || member->is_null()) return;
  auto record = read(*member);
  if (!record) {
    reader.fail();
    return;
  }
  out = std::move(*record);
}

// At most `max` elements are read; those after them were not asked for and are left unread.
template <class T, class Read>
void array_of(RecordReader& reader, std::vector<T>& out, std::string_view name, Read read,
              size_t max = std::numeric_limits<size_t>::max()) {
  const json* member = reader.find(name);
  if (!member) return;
  // An absent array leaves the list empty; a null is no array and fails the record.
  if (!member->is_array()) {
    reader.fail();
    return;
  }
  // The default `max` is the largest size_t, and reserving that many would throw, so the real
  // element count bounds the reservation.
  out.reserve(std::min(member->size(), max));
  for (const json& element : *member) {
    // Tested before `read`, so a malformed element past the limit cannot fail the record: with a
    // max of 24 and 30 elements, the last six are not looked at.
    if (out.size() == max) break;
    auto record = read(element);
    if (!record) {
      // Elements read so far stay in `out`, but the callers drop the whole record once the reader
      // has failed.
      reader.fail();
      return;
    }
    out.push_back(std::move(*record));
  }
}

// Starting from ordered::array() writes an empty list as "[]"; a default-constructed value would
// come out as null. The overload of to_json is picked by T, so a new element type needs its own.
template <class T>
ordered array_json(const std::vector<T>& items) {
  ordered out = ordered::array();
  for (const T& item : items) out.push_back(to_json(item));
  return out;
}

// The key stays in the output with null when there is no author, so pages meet the same set of
// keys either way.
ordered author_json(const std::optional<CloudMarketSkinAuthor>& author) {
  return author ? cloud_market_skin_author_to_json(*author) : ordered(nullptr);
}

}  // namespace

// Serves both lists of the library, skins and keyboards alike. Fields of more than one word are
// looked up under a camelCase name with a snake_case alias.
std::optional<CloudMarketSkinItem> read_cloud_market_skin_item(const json& value) {
  RecordReader reader(value);
  CloudMarketSkinItem item;
  reader.text(item.id, "id", {}, true);
  reader.text(item.slug, "slug", {}, true);
  reader.text(item.name, "name", {}, true);
  reader.text(item.species, "species");
  count32(reader, item.skin_version, "skinVersion", "skin_version");
  reader.count(item.price_stars, "priceStars", "price_stars");
  reader.flag(item.allow_remix, "allowRemix", "allow_remix");
  reader.flag(item.pinned_desktop, "pinnedDesktop", "pinned_desktop");
  reader.text(item.cover_url, "coverUrl", "cover_url");
  reader.text(item.source, "source");
  nullable_record(reader, item.author, "author", read_cloud_market_skin_author);
  if (!reader.ok()) return std::nullopt;
  return item;
}

std::optional<MarketKeyboardViewer> read_market_keyboard_viewer(const json& value) {
  RecordReader reader(value);
  MarketKeyboardViewer viewer;
  reader.flag(viewer.owned, "owned");
  reader.flag(viewer.is_author, "isAuthor", "is_author");
  reader.flag(viewer.liked, "liked");
  reader.flag(viewer.favorited, "favorited");
  reader.flag(viewer.pinned_desktop, "pinnedDesktop", "pinned_desktop");
  if (!reader.ok()) return std::nullopt;
  return viewer;
}

std::optional<MarketKeyboardFeedItem> read_market_keyboard_feed_item(const json& value) {
  RecordReader reader(value);
  MarketKeyboardFeedItem item;
  reader.text(item.id, "id", {}, true);
  reader.text(item.slug, "slug");
  reader.text(item.name, "name", {}, true);
  reader.text(item.description, "description");
  reader.count(item.price_stars, "priceStars", "price_stars");
  reader.flag(item.allow_remix, "allowRemix", "allow_remix");
  count32(reader, item.skin_version, "skinVersion", "skin_version");
  reader.text(item.cover_url, "coverUrl", "cover_url");
  reader.flag(item.is_featured, "isFeatured", "is_featured");
  reader.count(item.likes_count, "likesCount", "likes_count");
  reader.count(item.sales_count, "salesCount", "sales_count");
  nullable_record(reader, item.author, "author", read_cloud_market_skin_author);
  // A viewer of a wrong shape fails the item and, through array_of, the whole page; a null or
  // missing one leaves none and is written back as null.
  nullable_record(reader, item.viewer, "viewer", read_market_keyboard_viewer);
  if (!reader.ok()) return std::nullopt;
  return item;
}

std::optional<CloudMarketLibraryApiResp> read_cloud_market_library_resp(const json& value) {
  RecordReader reader(value);
  CloudMarketLibraryApiResp resp;
  required_ok(reader, resp.ok);
  array_of(reader, resp.items, "items", read_cloud_market_skin_item);
  reader.count(resp.pinned_count, "pinned_count");
  reader.count(resp.pin_limit, "pin_limit");
  array_of(reader, resp.keyboards, "keyboards", read_cloud_market_skin_item);
  reader.count(resp.keyboard_pinned_count, "keyboard_pinned_count");
  reader.count(resp.keyboard_pin_limit, "keyboard_pin_limit");
  // A refusal (ok false) needs no lists to be readable, so its message and code still reach the
  // caller.
  nullable(reader, resp.message, "message", &json::is_string);
  nullable(reader, resp.code, "code", &json::is_string);
  // Kept optional so that a server that sends no total differs from one that reports 0. Unlike
  // next_after, neither total nor revision may be null: a null fails the record.
  if (const json* total = reader.find("total")) {
    if (!total->is_number_unsigned()) reader.fail();
    else resp.total = total->get<uint64_t>();
  }
  reader.flag(resp.has_more, "has_more");
  nullable(reader, resp.next_after, "next_after", &json::is_string);
  if (const json* revision = reader.find("revision")) {
    if (!revision->is_string()) reader.fail();
    else resp.revision = revision->get<std::string>();
  }
  // An accepted library without its lists is no empty library: the sync would remove every copy on its word.
  if (resp.ok && (!reader.find("items") || !reader.find("keyboards"))) reader.fail();
  if (!reader.ok()) return std::nullopt;
  return resp;
}

// `value` alone decides whether the reply is readable. `in_order` merely supplies the envelope, so
// passing it cannot turn an accepted reply into a refused one.
std::optional<CloudMarketPackageApiResp> read_cloud_market_package_resp(const json& value, const ordered* in_order) {
  RecordReader reader(value);
  CloudMarketPackageApiResp resp;
  required_ok(reader, resp.ok);
  nullable(reader, resp.asset_kind, "asset_kind", &json::is_string);
  // A missing or null envelope is no failure here; market_package_text answers it with its own
  // text.
  if (const json* envelope = reader.find("envelope"); envelope && !envelope->is_null()) {
    const ordered* kept = nullptr;
    if (in_order && in_order->is_object()) {
      if (auto it = in_order->find("envelope"); it != in_order->end()) kept = &*it;
    }
    // Plain json sorts its keys, so the fallback conversion keeps the envelope's content but not
    // the server's key order.
    resp.envelope = kept ? *kept : ordered(*envelope);
  }
  if (!reader.ok()) return std::nullopt;
  return resp;
}

std::optional<SimpleMarketOkResp> read_simple_market_ok_resp(const json& value) {
  RecordReader reader(value);
  SimpleMarketOkResp resp;
  required_ok(reader, resp.ok);
  nullable(reader, resp.message, "message", &json::is_string);
  if (!reader.ok()) return std::nullopt;
  return resp;
}

std::optional<MarketKeyboardFeedApiResp> read_market_keyboard_feed_resp(const json& value, size_t max_items) {
  RecordReader reader(value);
  MarketKeyboardFeedApiResp resp;
  required_ok(reader, resp.ok);
  array_of(reader, resp.items, "items", read_market_keyboard_feed_item, max_items);
  count32(reader, resp.page, "page");
  reader.count(resp.total, "total");
  reader.flag(resp.has_more, "has_more");
  nullable(reader, resp.message, "message", &json::is_string);
  if (!reader.ok()) return std::nullopt;
  return resp;
}

std::optional<MarketAcquireApiResp> read_market_acquire_resp(const json& value) {
  RecordReader reader(value);
  MarketAcquireApiResp resp;
  required_ok(reader, resp.ok);
  nullable(reader, resp.message, "message", &json::is_string);
  reader.count(resp.price_stars, "price_stars");
  // None stays apart from a balance of 0, and the acquire answer writes it as null.
  nullable(reader, resp.balance_stars, "balance_stars", &json::is_number_unsigned);
  reader.flag(resp.already_owned, "already_owned");
  nullable(reader, resp.auto_pinned_desktop, "auto_pinned_desktop", &json::is_boolean);
  if (!reader.ok()) return std::nullopt;
  return resp;
}

ordered to_json(const CloudMarketSkinItem& item) {
  ordered out = ordered::object();
  out["id"] = item.id;
  out["slug"] = item.slug;
  out["name"] = item.name;
  out["species"] = item.species;
  out["skinVersion"] = item.skin_version;
  out["priceStars"] = item.price_stars;
  out["allowRemix"] = item.allow_remix;
  out["pinnedDesktop"] = item.pinned_desktop;
  out["coverUrl"] = item.cover_url;
  out["source"] = item.source;
  out["author"] = author_json(item.author);
  return out;
}

ordered to_json(const MarketKeyboardViewer& viewer) {
  ordered out = ordered::object();
  out["owned"] = viewer.owned;
  out["isAuthor"] = viewer.is_author;
  out["liked"] = viewer.liked;
  out["favorited"] = viewer.favorited;
  out["pinnedDesktop"] = viewer.pinned_desktop;
  return out;
}

ordered to_json(const MarketKeyboardFeedItem& item) {
  ordered out = ordered::object();
  out["id"] = item.id;
  out["slug"] = item.slug;
  out["name"] = item.name;
  out["description"] = item.description;
  out["priceStars"] = item.price_stars;
  out["allowRemix"] = item.allow_remix;
  out["skinVersion"] = item.skin_version;
  out["coverUrl"] = item.cover_url;
  out["isFeatured"] = item.is_featured;
  out["likesCount"] = item.likes_count;
  out["salesCount"] = item.sales_count;
  out["author"] = author_json(item.author);
  // nullptr is wrapped so that both arms of the conditional have the type `ordered`.
  out["viewer"] = item.viewer ? to_json(*item.viewer) : ordered(nullptr);
  return out;
}

ordered to_json(const CloudLibraryReply& reply) {
  ordered out = ordered::object();
  out["items"] = array_json(reply.items);
  out["pinnedCount"] = reply.pinned_count;
  out["pinLimit"] = reply.pin_limit;
  out["keyboards"] = array_json(reply.keyboards);
  out["keyboardPinnedCount"] = reply.keyboard_pinned_count;
  out["keyboardPinLimit"] = reply.keyboard_pin_limit;
  out["syncedCount"] = reply.synced_count;
  out["removedCount"] = reply.removed_count;
  return out;
}

ordered to_json(const MarketKeyboardPage& page) {
  ordered out = ordered::object();
  out["items"] = array_json(page.items);
  out["total"] = page.total;
  out["page"] = page.page;
  out["hasMore"] = page.has_more;
  out["authenticated"] = page.authenticated;
  return out;
}

ordered to_json(const MarketAcquireReply& reply) {
  ordered out = ordered::object();
  out["keyboard"] = reply.keyboard ? *reply.keyboard : ordered(nullptr);
  out["alreadyOwned"] = reply.already_owned;
  out["priceStars"] = reply.price_stars;
  out["balanceStars"] = reply.balance_stars ? ordered(*reply.balance_stars) : ordered(nullptr);
  out["pinnedDesktop"] = reply.pinned_desktop;
  out["message"] = reply.message;
  return out;
}

// An https cover is returned trimmed; anything else has to be a server path, which is appended to
// `base`. The scheme test is case-sensitive, so an upper-case scheme falls through to the path
// test and gives an empty text, as does a relative name without a leading slash.
std::string resolve_market_asset_url(std::string_view cover, std::string_view base) {
  constexpr std::string_view kHttps = "https://";
  const std::string_view trimmed = trim_unicode(cover);
  if (trimmed.empty()) return {};
  // The size test stops a bare scheme of 8 characters, which then fails the next line because it
  // does not begin with a slash.
  if (trimmed.rfind(kHttps, 0) == 0 && trimmed.size() > kHttps.size()) return std::string(trimmed);
  // Browsers take a leading "//" as the start of another host and a backslash as a slash, so
  // neither may pass for a path on our server.
  if (trimmed.front() != '/' || trimmed.rfind("//", 0) == 0 || trimmed.find('\\') != std::string_view::npos) return {};
  std::string_view root = trim_unicode(base);
  while (!root.empty() && root.back() == '/') root.remove_suffix(1);
  // Tested after the slashes are stripped: a base that is nothing but the scheme is down to 6
  // characters by now and no longer matches the prefix.
  if (root.rfind(kHttps, 0) != 0 || root.size() <= kHttps.size()) return {};
  return std::string(root) + std::string(trimmed);
}

// Success is a string too, so the failure text travels in a type of its own to keep the two apart.
std::variant<std::string, PackageTextError> market_package_text(const CloudMarketPackageApiResp& reply) {
  if (!reply.envelope) return PackageTextError{kKeyboardPackageEmptyText};
  try {
    // Without arguments dump() writes compact JSON; it throws when a string in the tree is not
    // valid UTF-8.
    return reply.envelope->dump();
  } catch (const nlohmann::json::exception&) {
    return PackageTextError{kKeyboardPackageSerializeText};
  }
}

}  // namespace pawvella
