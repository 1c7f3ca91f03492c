/*
 * Builds the market's HTTP requests and returns either an answer, holding status and record, or an
 * error text. The common path is send: it gives the client a check made from the endpoint's read
 * function, then reads the reply with that function again to get the record. get_package does this
 * by hand because it also needs the raw reply text. Ids, cursors and feed paths go into the
 * request path unescaped, so callers must have tested them before. An answer may still be a
 * refusal, which accepted() tells.
 */
#include "account/market/market_requests.h"

#include <cstdio>

#include "skins/package_codec.h"
#include "util/json_strict.h"

namespace pawvella {

void MarketContext::write_error_line(std::string_view line) const {
  if (error_line) {
    error_line(line);
    return;
  }
  // The length is passed because a string_view need not end in a zero byte.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool is_library_id(std::string_view id) { return packages::is_market_work_id(id); }

namespace market {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

template <class Record, class Read>
Sent<Record> send(const MarketContext& context, HttpMethod method, std::string path, std::optional<std::string> token,
                  std::optional<json> body, std::chrono::milliseconds timeout, Read read) {
  ApiRequest request;
  request.method = method;
  request.path = std::move(path);
  request.session_token = std::move(token);
  request.body = std::move(body);
  request.timeout = timeout;
  request.reject_duplicate_keys = true;
  // The lambda holds its own copy of `read`, so the check and the reading below follow the same
  // rules.
  request.fits = [read](const json& value) { return read(value).has_value(); };
  auto result = context.client.request(request);
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  // Dereferenced without a test: this relies on the client returning a response only when `fits`
  // accepted its reply, and on `read` giving the same result for the same value.
  return Answer<Record>{response.status, std::move(*read(response.reply))};
}

}  // namespace

bool is_library_cursor(std::string_view cursor) {
  if (cursor.empty() || cursor.size() > 512) return false;
  for (const char c : cursor) {
    // Explicit ranges do not depend on the locale, as isalnum would. Characters such as "&", "%"
    // or "#" would change the meaning of the query.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (!plain) return false;
  }
  return true;
}

Sent<CloudMarketLibraryApiResp> get_library_page(const MarketContext& context, const std::string& token,
                                                 const std::optional<std::string>& after) {
  std::string path = "/v1/market/library?limit=" + std::to_string(kLibraryPageSize);
  // Appended as it is, so the cursor has to pass is_library_cursor first.
  if (after) path += "&after=" + *after;
  return send<CloudMarketLibraryApiResp>(context, HttpMethod::kGet, std::move(path), token, std::nullopt, 7s,
                                         read_cloud_market_library_resp);
}

Sent<CloudMarketPackageApiResp> get_package(const MarketContext& context, const std::string& token,
                                            const std::string& id, std::chrono::milliseconds timeout) {
  ApiRequest request;
  request.method = HttpMethod::kGet;
  request.path = "/v1/market/skins/" + id + "/package";
  request.session_token = token;
  request.timeout = timeout;
  request.reject_duplicate_keys = true;
  // Checked without the ordered tree, which affects just the envelope's key order and not whether
  // the reply is readable.
  request.fits = [](const json& value) { return read_cloud_market_package_resp(value).has_value(); };
  auto result = context.client.request(request);
  if (auto* error = std::get_if<std::string>(&result)) return std::move(*error);
  const auto& response = std::get<ApiResponse>(result);
  // The envelope keeps the server's key order; the text already passed the strict reading once.
  auto in_order = parse_ordered_json_strict(response.text);
  // Null when the second parse fails; the envelope then comes from response.reply with its keys
  // sorted.
  const auto* kept = std::get_if<nlohmann::ordered_json>(&in_order);
  return Answer<CloudMarketPackageApiResp>{response.status, *read_cloud_market_package_resp(response.reply, kept)};
}

Sent<SimpleMarketOkResp> patch_pin(const MarketContext& context, const std::string& token, const std::string& id,
                                   bool pinned) {
  // The nested braces make an object with one key, such as {"pinned_desktop":true}.
  return send<SimpleMarketOkResp>(context, HttpMethod::kPatch, "/v1/market/library/" + id, token,
                                  json{{"pinned_desktop", pinned}}, 7s, read_simple_market_ok_resp);
}

Sent<MarketKeyboardFeedApiResp> get_feed(const MarketContext& context, const std::optional<std::string>& token,
                                         const std::string& path) {
  // The limit is bound into the lambda and so applies to the check as well: a malformed 25th item
  // does not refuse the page.
  return send<MarketKeyboardFeedApiResp>(context, HttpMethod::kGet, path, token, std::nullopt, 7s,
                                         [](const json& value) { return read_market_keyboard_feed_resp(value, kFeedPageSize); });
}

// The body is an empty JSON object, not an absent body.
Sent<MarketAcquireApiResp> post_acquire(const MarketContext& context, const std::string& token, const std::string& id) {
  return send<MarketAcquireApiResp>(context, HttpMethod::kPost, "/v1/market/skins/" + id + "/acquire", token,
                                    json::object(), 7s, read_market_acquire_resp);
}

std::string refusal_text(const std::optional<std::string>& message, const char* fallback) {
  // An empty text would show the user nothing.
  return message && !message->empty() ? *message : std::string(fallback);
}

}  // namespace market
}  // namespace pawvella
