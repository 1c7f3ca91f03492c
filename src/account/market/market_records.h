// The market and library records: the product API's five reply envelopes and their items (read by the
// strict rules: unknown keys skipped, a wrong kind, a stray null or a repeat refused), the three answers
// written to pages (camelCase, fixed key order), and the two rules the market code shares.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_records.h"

namespace pawvella {

inline constexpr const char* kKeyboardPackageEmptyText = "键盘包内容为空，请稍后重试";
inline constexpr const char* kKeyboardPackageSerializeText = "序列化键盘包失败";

// One skin or keyboard of the user's cloud library.
struct CloudMarketSkinItem {
  std::string id;
  std::string slug;
  std::string name;
  std::string species;
  uint32_t skin_version = 0;
  uint64_t price_stars = 0;
  bool allow_remix = false;
  bool pinned_desktop = false;
  std::string cover_url;
  std::string source;
  std::optional<CloudMarketSkinAuthor> author;
};

// The signed-in caller's relation to one keyboard of the plaza feed.
struct MarketKeyboardViewer {
  bool owned = false;
  bool is_author = false;
  bool liked = false;
  bool favorited = false;
  bool pinned_desktop = false;
};

struct MarketKeyboardFeedItem {
  std::string id;
  std::string slug;
  std::string name;
  std::string description;
  uint64_t price_stars = 0;
  bool allow_remix = false;
  uint32_t skin_version = 0;
  std::string cover_url;
  bool is_featured = false;
  uint64_t likes_count = 0;
  uint64_t sales_count = 0;
  std::optional<CloudMarketSkinAuthor> author;
  std::optional<MarketKeyboardViewer> viewer;
};

// What the library listing and the answers built from it share.
struct LibraryLists {
  std::vector<CloudMarketSkinItem> items;
  uint64_t pinned_count = 0;
  uint64_t pin_limit = 0;
  std::vector<CloudMarketSkinItem> keyboards;
  uint64_t keyboard_pinned_count = 0;
  uint64_t keyboard_pin_limit = 0;
};

// GET "/v1/market/library", one page of it or the whole. A paging server also says how many entries the
// whole library holds, whether a later page follows (and its cursor) and the revision the page belongs to.
struct CloudMarketLibraryApiResp : LibraryLists {
  bool ok = false;
  std::optional<std::string> message;
  std::optional<std::string> code;  // "library_changed": a cursor of an older revision, walk again
  std::optional<uint64_t> total;
  bool has_more = false;
  std::optional<std::string> next_after;
  std::optional<std::string> revision;
};

// GET "/v1/market/skins/{id}/package"; the envelope is kept as the tree the server sent.
struct CloudMarketPackageApiResp {
  bool ok = false;
  std::optional<std::string> asset_kind;
  std::optional<nlohmann::ordered_json> envelope;  // none when absent or null
};

// PATCH "/v1/market/library/{id}".
struct SimpleMarketOkResp {
  bool ok = false;
  std::optional<std::string> message;
};

// GET "/v1/market/skins?kind=keyboard…".
struct MarketKeyboardFeedApiResp {
  bool ok = false;
  std::vector<MarketKeyboardFeedItem> items;
  uint32_t page = 0;
  uint64_t total = 0;
  bool has_more = false;
  std::optional<std::string> message;
};

// POST "/v1/market/skins/{id}/acquire".
struct MarketAcquireApiResp {
  bool ok = false;
  std::optional<std::string> message;
  uint64_t price_stars = 0;
  std::optional<uint64_t> balance_stars;
  bool already_owned = false;
  std::optional<bool> auto_pinned_desktop;
};

// Answer of the library sync and the pin change.
struct CloudLibraryReply : LibraryLists {
  uint64_t synced_count = 0;
  uint64_t removed_count = 0;
};

// Answer of the plaza feed.
struct MarketKeyboardPage {
  std::vector<MarketKeyboardFeedItem> items;
  uint64_t total = 0;
  uint32_t page = 1;
  bool has_more = false;
  bool authenticated = false;
};

// Answer of a keyboard acquisition; `keyboard` is the store's record of the installed copy.
struct MarketAcquireReply {
  std::optional<nlohmann::ordered_json> keyboard;
  bool already_owned = false;
  uint64_t price_stars = 0;
  std::optional<uint64_t> balance_stars;
  bool pinned_desktop = false;
  std::string message;
};

// Readers take a value parsed with repeated keys refused; none means the record is unreadable.
std::optional<CloudMarketSkinItem> read_cloud_market_skin_item(const nlohmann::json& value);
std::optional<MarketKeyboardViewer> read_market_keyboard_viewer(const nlohmann::json& value);
std::optional<MarketKeyboardFeedItem> read_market_keyboard_feed_item(const nlohmann::json& value);
std::optional<CloudMarketLibraryApiResp> read_cloud_market_library_resp(const nlohmann::json& value);
// `value` is the reply as parsed for its check, `ordered` the same text keeping the server's key order
// (the envelope is taken from it); null `ordered` takes the envelope from `value`.
std::optional<CloudMarketPackageApiResp> read_cloud_market_package_resp(const nlohmann::json& value,
                                                                        const nlohmann::ordered_json* ordered = nullptr);
std::optional<SimpleMarketOkResp> read_simple_market_ok_resp(const nlohmann::json& value);
// Reads the first `max_items` items only: a page holds what was asked for, however many the server sent.
std::optional<MarketKeyboardFeedApiResp> read_market_keyboard_feed_resp(
    const nlohmann::json& value, size_t max_items = std::numeric_limits<size_t>::max());
std::optional<MarketAcquireApiResp> read_market_acquire_resp(const nlohmann::json& value);

nlohmann::ordered_json to_json(const CloudMarketSkinItem& item);
nlohmann::ordered_json to_json(const MarketKeyboardViewer& viewer);
nlohmann::ordered_json to_json(const MarketKeyboardFeedItem& item);
nlohmann::ordered_json to_json(const CloudLibraryReply& reply);
nlohmann::ordered_json to_json(const MarketKeyboardPage& page);
nlohmann::ordered_json to_json(const MarketAcquireReply& reply);

// A cover address as pages may load it: an absolute https address as it is, a server path joined to
// `base` (itself https), anything else empty.
std::string resolve_market_asset_url(std::string_view cover, std::string_view base);

struct PackageTextError {
  std::string text;
};
// The package file text of a package reply's envelope (compact JSON), or the keyboard texts of failure.
std::variant<std::string, PackageTextError> market_package_text(const CloudMarketPackageApiResp& reply);

}  // namespace pawvella
