// The weather command: the cache, the request address and the attempts over the API client pair.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "weather/weather_report.h"
#include "weather/weather_state.h"

namespace pawvella {

class ApiClient;
class Clock;

inline constexpr const char* kOwnLocationKey = "__ip__";
inline constexpr size_t kWeatherCityMaxScalars = 48;
inline constexpr size_t kWeatherCacheMaxEntries = 12;
inline constexpr auto kWeatherCacheLifetime = std::chrono::seconds(900);
inline constexpr auto kWeatherRequestTimeout = std::chrono::milliseconds(6000);

// The city as requested: trimmed, at most 48 characters.
std::string weather_request_city(std::string_view city);
std::string weather_request_url(std::string_view base, std::string_view city);

std::optional<WeatherReport> read_weather_cache(WeatherState& state, const std::string& key,
                                                std::chrono::steady_clock::time_point now);
void store_weather_cache(WeatherState& state, const std::string& key, const WeatherReport& report,
                         std::chrono::steady_clock::time_point now);

// The report for the city (none or blank: the caller's own location), or the last error text.
std::variant<WeatherReport, std::string> fetch_weather(WeatherState& state, const ApiClient& client,
                                                       Clock& clock, std::optional<std::string> city, bool force);

}  // namespace pawvella
