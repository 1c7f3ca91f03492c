// The market's requests to the product API: one record per endpoint, read strictly, with the
// session's token as bearer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "account/api_client.h"
#include "account/market/market_context.h"
#include "account/market/market_records.h"

namespace pawvella::market {

// A reply that reached us readable as its record, with its status.
template <class Record>
struct Answer {
  uint16_t status = 0;
  Record record;
  bool accepted() const { return status < 400 && record.ok; }
};

template <class Record>
using Sent = std::variant<Answer<Record>, std::string>;

// One page of the library: the first one, or the one after `after` (a cursor of the previous page).
inline constexpr size_t kLibraryPageSize = 200;
Sent<CloudMarketLibraryApiResp> get_library_page(const MarketContext& context, const std::string& token,
                                                 const std::optional<std::string>& after);
// A cursor as it may enter a path: 1 to 512 of the URL-safe A-Z, a-z, 0-9, "-", ".", "_" and "~".
bool is_library_cursor(std::string_view cursor);
Sent<CloudMarketPackageApiResp> get_package(const MarketContext& context, const std::string& token,
                                            const std::string& id, std::chrono::milliseconds timeout);
Sent<SimpleMarketOkResp> patch_pin(const MarketContext& context, const std::string& token, const std::string& id,
                                   bool pinned);
// One feed page holds this many keyboards ("&limit=24"); more in a reply are dropped.
inline constexpr size_t kFeedPageSize = 24;
Sent<MarketKeyboardFeedApiResp> get_feed(const MarketContext& context, const std::optional<std::string>& token,
                                         const std::string& path);
Sent<MarketAcquireApiResp> post_acquire(const MarketContext& context, const std::string& token, const std::string& id);

// The answer's `message` when it has one, else `fallback`.
std::string refusal_text(const std::optional<std::string>& message, const char* fallback);

}  // namespace pawvella::market
