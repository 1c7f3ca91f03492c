/*
 * Answers weather queries for a named city or, when none is named, for the place configured for
 * the asker's address. make_weather_service picks one provider, a fixture file or an https
 * upstream, and hands it to WeatherService with the address map. Both providers turn JSON into an
 * Observation through read_observation, whose checks the reply code relies on.
 * WeatherService::answer serves from a bounded cache shared under a mutex, and otherwise marks the
 * place as being looked up, asks the provider with the mutex released, stores the result or the
 * miss, and wakes the waiting askers.
 */
#include "weather/weather_provider.h"

#include <curl/curl.h>

#include <cmath>
#include <limits>

#include "util/atomic_file.h"
#include "util/json_strict.h"
#include "validate.h"

namespace pawvella::server {

namespace {

using Json = nlohmann::json;

constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxUpstreamBytes = 64 * 1024;
constexpr size_t kMaxCachedPlaces = 1024;
constexpr size_t kMaxCityChars = 64;
// An asker waits at most this long for another's lookup of its place (the upstream's own limit is 5 s).
constexpr auto kLookupWait = std::chrono::seconds(8);

// A missing key, a value of another type and a non-finite number all read as none, so callers
// handle one case of absence.
std::optional<double> number(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

std::string text(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A measured value as the app's whole number; none when it does not fit.
std::optional<int32_t> whole(double v) {
  // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The range is tested before the
  // cast because converting a double that does not fit is undefined. The value must be finite, as
  // number() ensures, since NaN would pass both comparisons.
  const double r = std::round(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(r);
}

// libcurl calls this once per received chunk. Returning fewer bytes than offered makes it abort
// the transfer with an error, so a reply over 64 KiB ends as kUnavailable in observe, not as a
// truncated body.
size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  if (body->size() + size * count > kMaxUpstreamBytes) return 0;
  body->append(data, size * count);
  return size * count;
}

}  // namespace

// Temperature and weather code are required; without either the record is no observation. The
// other fields have fallbacks or stay empty.
std::optional<Observation> read_observation(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto temp = number(record, "temperature");
  const auto code = number(record, "weather_code");
  // The code must be a whole number from 0 to 99, so 3.5 is refused and the later cast to int32_t
  // loses nothing.
  if (!temp || !code || *code < 0 || *code > 99 || std::floor(*code) != *code) return std::nullopt;
  Observation o;
  o.city = text(record, "city");
  o.region = text(record, "region");
  o.country = text(record, "country");
  o.temp_c = *temp;
  o.feels_like_c = number(record, "apparent_temperature").value_or(*temp);
  o.humidity = number(record, "relative_humidity");
  o.wind_kmh = number(record, "wind_speed_kmh");
  o.weather_code = static_cast<int32_t>(*code);
  // A number counts as day unless it is 0, and a value that is neither boolean nor number counts
  // as night. Without the key, the field keeps its initial value.
  if (const auto day = record.find("is_day"); day != record.end()) {
    o.is_day = day->is_boolean() ? day->get<bool>() : day->is_number() && day->get<double>() != 0;
  }
  // A missing time is stored as 0, which answer() replaces with the time of the request.
  o.observed_at = static_cast<int64_t>(number(record, "time").value_or(0));
  // Each measurement must fit a whole int32_t. answer() dereferences whole() on these fields
  // without a test, so relaxing this check would break it there.
  if (!whole(o.temp_c) || !whole(o.feels_like_c) || (o.humidity && !whole(*o.humidity)) ||
      (o.wind_kmh && !whole(*o.wind_kmh))) {
    return std::nullopt;
  }
  return o;
}

// Returns the provider or, as a string, the reason it could not be loaded. One bad place fails the
// whole load.
std::variant<std::unique_ptr<FixtureWeather>, std::string> FixtureWeather::load(const std::string& path) {
  const auto bytes = read_file(path, kMaxFileBytes);
  if (!bytes) return "cannot read the weather fixture " + path;
  auto parsed = parse_json_strict(*bytes);
  auto* doc = std::get_if<Json>(&parsed);
  if (!doc || !doc->is_object()) return "the weather fixture " + path + " is not a JSON object";
  auto out = std::make_unique<FixtureWeather>();
  for (const auto& [place, record] : doc->items()) {
    auto o = read_observation(record);
    if (!o) return "the weather fixture's place " + place + " is not an observation";
    out->places_[place] = std::move(*o);
  }
  return out;
}

std::variant<Observation, WeatherMiss> FixtureWeather::observe(const std::string& place) {
  // The name must match a fixture key exactly, with no folding of case.
  const auto it = places_.find(place);
  if (it == places_.end()) return WeatherMiss::kNotFound;
  return it->second;
}

UpstreamWeather::UpstreamWeather(std::string url, std::string ca_file)
    : url_(std::move(url)), ca_file_(std::move(ca_file)) {}

std::variant<Observation, WeatherMiss> UpstreamWeather::observe(const std::string& place) {
  static std::once_flag once;
  // libcurl's global setup must be done before handles are used; call_once runs it a single time
  // and holds concurrent first callers until it is finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = curl_easy_init();
  if (!curl) return WeatherMiss::kUnavailable;
  // Percent-encoding keeps the place inside its parameter: "a&b" is sent as "a%26b" instead of
  // starting a second parameter.
  char* escaped = curl_easy_escape(curl, place.data(), static_cast<int>(place.size()));
  // A configured URL that already has a query gets "&" as the joiner, otherwise "?".
  const std::string url = url_ + (url_.find('?') == std::string::npos ? "?" : "&") + "place=" + (escaped ? escaped : "");
  curl_free(escaped);
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Any other scheme in the configured URL makes the transfer fail, which is reported as
  // kUnavailable.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // A redirect is not followed; its 3xx status falls under the "not 200" case below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which does not work well in a process with
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // Covers the whole transfer, connecting included. Keep it below kLookupWait, or waiting askers
  // give up before the lookup they wait for can end.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (!ca_file_.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  // Transport errors, timeouts and the abort from collect end here, before the status is
  // considered.
  if (rc != CURLE_OK) return WeatherMiss::kUnavailable;
  // Only a 404 means that the place is unknown. Other statuses and unreadable bodies count as an
  // outage, so the user is not told that the city does not exist.
  if (status == 404) return WeatherMiss::kNotFound;
  if (status != 200) return WeatherMiss::kUnavailable;
  auto parsed = parse_json_strict(body);
  auto* doc = std::get_if<Json>(&parsed);
  if (!doc) return WeatherMiss::kUnavailable;
  auto o = read_observation(*doc);
  if (!o) return WeatherMiss::kUnavailable;
  return *o;
}

// Day or night matters only for codes 0 and 1. Codes outside the listed ranges, such as 3, fall
// through to "cloudy".
std::string weather_icon(int32_t code, bool is_day) {
  if (code <= 1) return is_day ? "clear_day" : "clear_night";
  if (code == 2) return "partly_cloudy";
  if (code == 45 || code == 48) return "fog";
  if (code >= 51 && code <= 57) return "drizzle";
  if ((code >= 61 && code <= 67) || (code >= 80 && code <= 82)) return "rain";
  if ((code >= 71 && code <= 77) || code == 85 || code == 86) return "snow";
  if (code >= 95) return "thunder";
  return "cloudy";
}

// Finer than weather_icon, with ranges that have to stay in step with it: 81 has the icon "rain"
// but the text for showers, and 85 has the icon "snow" but the text for snow showers.
std::string weather_condition(int32_t code) {
  if (code == 0) return "晴";
  if (code == 1) return "晴间多云";
  if (code == 2) return "多云";
  if (code == 45 || code == 48) return "雾";
  if (code >= 51 && code <= 57) return "毛毛雨";
  if (code >= 61 && code <= 67) return "雨";
  if (code >= 80 && code <= 82) return "阵雨";
  if ((code >= 71 && code <= 77)) return "雪";
  if (code == 85 || code == 86) return "阵雪";
  if (code >= 95) return "雷暴";
  return "阴";
}

WeatherService::WeatherService(std::unique_ptr<WeatherProvider> provider, std::map<std::string, std::string> places,
                               std::string default_place)
    : provider_(std::move(provider)), places_(std::move(places)), default_place_(std::move(default_place)) {}

WeatherService::Answer WeatherService::answer(const std::string& city_text, const std::string& address,
                                              uint64_t now) {
  // A city of nothing but white space becomes empty and is treated as not named.
  const std::string city(trim_white(city_text));
  // UTF-8 is checked first because count_chars does not validate. The city is already trimmed, so
  // clean_label changes it only when it holds a control character. The limit is in characters: 64
  // Chinese ones pass although they take 192 bytes.
  if (!city.empty() && (!is_valid_utf8(city) || count_chars(city) > kMaxCityChars || clean_label(city) != city)) {
    return Answer{422, Json{{"ok", false}, {"message", "城市名称无效"}}};
  }
  const bool named = !city.empty();
  std::string place = city;
  if (!named) {
    const auto it = places_.find(address);
    place = it != places_.end() ? it->second : default_place_;
  }
  std::optional<Observation> found;
  std::optional<WeatherMiss> missed;
  // Copies the entry into exactly one of found and missed, so the result can be used after the
  // mutex is released.
  const auto take = [&](const Cached& cached) {
    if (const auto* o = std::get_if<Observation>(&cached.seen)) {
      found = *o;
    } else {
      missed = std::get<WeatherMiss>(cached.seen);
    }
  };
  {
    // Waiting releases the mutex. It ends when the place has a fresh entry, when nobody is looking
    // it up any more, or after kLookupWait; in the last two cases this asker does the lookup
    // itself.
    std::unique_lock lock(mutex_);
    // Another asker's lookup of the place answers this one too.
    looked_up_.wait_for(lock, kLookupWait, [&] { return fresh(place, now) || looking_up_.count(place) == 0; });
    if (const Cached* cached = fresh(place, now)) {
      take(*cached);
    } else {
      // Set under the same lock as the failed cache check, so that two askers cannot both find the
      // place idle and start a lookup.
      looking_up_.insert(place);
    }
  }
  if (!found && !missed) {
    // The provider is called without the mutex, so a slow lookup does not hold up askers of other
    // places. The entry's age counts from the now passed in, not from when the reply came.
    Cached cached{now, provider_->observe(place)};
    take(cached);
    {
      std::lock_guard lock(mutex_);
      // Storing the result and clearing the mark happen under one lock; a waiter that saw the mark
      // gone but no entry would start a needless lookup.
      keep(place, std::move(cached), now);
      looking_up_.erase(place);
    }
    // Askers of different places share this condition variable, so all are woken and each checks
    // its own place again.
    looked_up_.notify_all();
  }
  // Misses come from the cache as well, so a repeated unknown city gets its 404 without another
  // provider call.
  if (missed) {
    if (*missed == WeatherMiss::kNotFound) return Answer{404, Json{{"ok", false}, {"message", "未找到该城市"}}};
    return Answer{503, Json{{"ok", false}, {"message", "天气服务暂时不可用，请稍后重试"}}};
  }
  const Observation& o = *found;
  // An absent humidity or wind speed is sent as null, not as 0.
  const auto optional_whole = [](const std::optional<double>& v) { return v ? Json(*whole(*v)) : Json(nullptr); };
  // The city shown falls back to the place asked for when the observation names none, and
  // updatedAt to the request time when it has no positive time.
  return Answer{200, Json{{"ok", true},
                          {"source", named ? "city" : "ip"},
                          {"city", o.city.empty() ? place : o.city},
                          {"region", o.region},
                          {"country", o.country},
                          {"tempC", *whole(o.temp_c)},
                          {"feelsLikeC", *whole(o.feels_like_c)},
                          {"humidity", optional_whole(o.humidity)},
                          {"windKmh", optional_whole(o.wind_kmh)},
                          {"weatherCode", o.weather_code},
                          {"condition", weather_condition(o.weather_code)},
                          {"icon", weather_icon(o.weather_code, o.is_day)},
                          {"isDay", o.is_day},
                          {"updatedAt", o.observed_at > 0 ? o.observed_at : static_cast<int64_t>(now)}}};
}

// The caller must hold mutex_, and the returned pointer may be used only while it does, since
// keep() can erase or replace the entry.
const WeatherService::Cached* WeatherService::fresh(const std::string& place, uint64_t now) const {
  const auto it = cache_.find(place);
  if (it == cache_.end()) return nullptr;
  const uint64_t keep_for = std::holds_alternative<Observation>(it->second.seen) ? kWeatherCacheSeconds : kWeatherMissSeconds;
  // The end is exclusive: an entry stored at 1000 and kept for 60 would be served at 1059 and
  // looked up again at 1060.
  return now < it->second.at + keep_for ? &it->second : nullptr;
}

void WeatherService::keep(const std::string& place, Cached cached, uint64_t now) {
  // Replacing a place already cached does not grow the map, so room is made only for a new one.
  // The caller holds mutex_.
  if (cache_.size() >= kMaxCachedPlaces && cache_.count(place) == 0) {
    // Expired entries go first. If all are still fresh, the first in the map's order is dropped,
    // whatever its age, which keeps the size at 1024 or less.
    for (auto it = cache_.begin(); it != cache_.end();) it = fresh(it->first, now) ? std::next(it) : cache_.erase(it);
    if (cache_.size() >= kMaxCachedPlaces) cache_.erase(cache_.begin());
  }
  cache_[place] = std::move(cached);
}

// A string result is an error message. A null service is not an error: it means that neither a
// fixture nor an upstream is configured, so callers must test the pointer. When both are given,
// the fixture wins.
std::variant<std::unique_ptr<WeatherService>, std::string> make_weather_service(
    const std::string& fixture, const std::string& upstream, const std::string& upstream_ca,
    const std::string& places_file, const std::string& default_place) {
  std::unique_ptr<WeatherProvider> provider;
  if (!fixture.empty()) {
    auto loaded = FixtureWeather::load(fixture);
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    provider = std::move(std::get<std::unique_ptr<FixtureWeather>>(loaded));
  } else if (!upstream.empty()) {
    provider = std::make_unique<UpstreamWeather>(upstream, upstream_ca);
  } else {
    return std::unique_ptr<WeatherService>();
  }
  std::map<std::string, std::string> places;
  // Without a places file the map stays empty, and each asker who names no city gets the default
  // place.
  if (!places_file.empty()) {
    const auto bytes = read_file(places_file, kMaxFileBytes);
    if (!bytes) return "cannot read the weather places " + places_file;
    auto parsed = parse_json_strict(*bytes);
    auto* doc = std::get_if<Json>(&parsed);
    if (!doc || !doc->is_object()) return "the weather places " + places_file + " are not a JSON object";
    for (const auto& [address, place] : doc->items()) {
      // One value that is not a string fails the whole setup instead of being skipped.
      if (!place.is_string()) return "the weather place of " + address + " is not a text";
      places[address] = place.get<std::string>();
    }
  }
  return std::make_unique<WeatherService>(std::move(provider), std::move(places), default_place);
}

}  // namespace pawvella::server
