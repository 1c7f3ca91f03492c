/*
 * Answers a weather request from the cache or, failing that, from the API. fetch_weather turns the
 * city into a cache key, then tries up to two client setups with two bases each until a reply
 * parses as a report, which it stores and returns. Otherwise the caller gets the most recent error
 * text. The read and store helpers take the mutex themselves, so it is not held during a request.
 */
#include "weather/weather_fetch.h"

#include "account/api_client.h"
#include "util/clock.h"
#include "util/utf8_text.h"

namespace pawvella {
std::string weather_request_city(std::string_view city) {
  return std::string(take_scalars(trim_unicode(city), kWeatherCityMaxScalars));
}

// City bytes outside the unreserved set are percent-encoded one by one, so "é" in UTF-8 becomes
// %C3%A9. An empty city leaves the query out.
std::string weather_request_url(std::string_view base, std::string_view city) {
  std::string address(trim_unicode(base));
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (city.empty()) return address + "/v1/weather";
  static constexpr char kHex[] = "0123456789ABCDEF";
  address += "/v1/weather?city=";
  for (unsigned char c : city) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      address += static_cast<char>(c);
    } else if (c == ' ') {
      address += "%20";
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
}

std::optional<WeatherReport> read_weather_cache(WeatherState& state, const std::string& key,
                                                std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(state.mutex);
  auto it = state.cache.find(key);
  if (it == state.cache.end()) return std::nullopt;
  const auto age = now > it->second.stored_at ? now - it->second.stored_at : std::chrono::steady_clock::duration{};
  // Whole seconds are compared: 899.9 s truncates to 899 and still hits, 900 s misses. An expired
  // entry stays in the map until it is overwritten or the map is cleared.
  if (std::chrono::duration_cast<std::chrono::seconds>(age) >= kWeatherCacheLifetime) return std::nullopt;
  return it->second.report;
}

void store_weather_cache(WeatherState& state, const std::string& key, const WeatherReport& report,
                         std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(state.mutex);
  // The bound of 12 entries is kept by emptying the whole map, even when the key is already in it.
  if (state.cache.size() >= kWeatherCacheMaxEntries) state.cache.clear();
  state.cache[key] = WeatherCacheEntry{report, now};
}

std::variant<WeatherReport, std::string> fetch_weather(WeatherState& state, const ApiClient& client, Clock& clock,
                                                       std::optional<std::string> city, bool force) {
  const std::string request_city = weather_request_city(city.value_or(""));
  const std::string key = request_city.empty() ? kOwnLocationKey : request_city;
  // force skips only the lookup; a report fetched this way still replaces the cached one.
  if (!force) {
    if (auto hit = read_weather_cache(state, key, clock.now())) return *hit;
  }
  std::string last_error = kWeatherUnreachableText;
  ApiRequest request;
  request.timeout = kWeatherRequestTimeout;
  // The client puts each base in front of this path.
  request.path = weather_request_url("", request_city);
  for (ClientSetup setup : {ClientSetup::kSystemProxy, ClientSetup::kDirect}) {
    if (client.build_error(setup)) continue;
    for (int base = 0; base < 2; ++base) {
      auto reply = client.send_once(setup, base, request);
      // No reply leaves last_error as it was, so an earlier server message outlives later
      // connection failures.
      if (!reply) continue;
      auto parsed = parse_weather_response(replace_invalid_utf8(reply->body));
      if (auto* report = std::get_if<WeatherReport>(&parsed)) {
        store_weather_cache(state, key, *report, clock.now());
        return *report;
      }
      const auto& failure = std::get<WeatherFailure>(parsed);
      last_error = failure.text;
      // A refusal with 404 or 422 ends the attempts at once; other failures move on to the next
      // base or setup.
      if (failure.refusal && (reply->status == 404 || reply->status == 422)) return last_error;
    }
  }
  return last_error;
}

}  // namespace pawvella
