// Weather for the app: observations from a provider (a fixture file or an upstream service), mapped to the
// app's answer with whole numbers, a WMO code, a condition text and an icon key; cached per place.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella::server {

struct Observation {
  std::string city;
  std::string region;
  std::string country;
  double temp_c = 0;
  double feels_like_c = 0;
  std::optional<double> humidity;
  std::optional<double> wind_kmh;
  int32_t weather_code = 2;
  bool is_day = true;
  int64_t observed_at = 0;
};

enum class WeatherMiss { kNotFound, kUnavailable };

class WeatherProvider {
 public:
  virtual ~WeatherProvider() = default;
  [[nodiscard]] virtual std::variant<Observation, WeatherMiss> observe(const std::string& place) = 0;
};

// An observation record ({"city", "region", "country", "temperature", "apparent_temperature",
// "relative_humidity", "wind_speed_kmh", "weather_code", "is_day", "time"}); none when malformed.
[[nodiscard]] std::optional<Observation> read_observation(const nlohmann::json& record);

// Observations by place name from a JSON object file; a place not in it is not found.
class FixtureWeather final : public WeatherProvider {
 public:
  static std::variant<std::unique_ptr<FixtureWeather>, std::string> load(const std::string& path);
  std::variant<Observation, WeatherMiss> observe(const std::string& place) override;

 private:
  std::map<std::string, Observation> places_;
};

// GET <url>?place=<place> over HTTPS: 200 with an observation record, 404 for an unknown place, anything
// else unavailable. The answer is read within 64 KiB and 5 seconds.
class UpstreamWeather final : public WeatherProvider {
 public:
  UpstreamWeather(std::string url, std::string ca_file);
  std::variant<Observation, WeatherMiss> observe(const std::string& place) override;

 private:
  std::string url_;
  std::string ca_file_;
};

// The WMO code as the app's icon key and condition text.
[[nodiscard]] std::string weather_icon(int32_t code, bool is_day);
[[nodiscard]] std::string weather_condition(int32_t code);

// The answer of the weather route: the place (named, or that of the caller's address, else the default),
// its observation from the cache (900 s) or the provider. A place is looked up once at a time (askers meanwhile
// wait for that answer) and a failed lookup is kept for a minute, so no flood of askers multiplies the
// upstream's work.
class WeatherService {
 public:
  WeatherService(std::unique_ptr<WeatherProvider> provider, std::map<std::string, std::string> places,
                 std::string default_place);
  struct Answer {
    int status = 200;
    nlohmann::json body;
  };
  // `city` empty: by address. `now` in seconds.
  [[nodiscard]] Answer answer(const std::string& city, const std::string& address, uint64_t now);

 private:
  std::unique_ptr<WeatherProvider> provider_;
  std::map<std::string, std::string> places_;
  std::string default_place_;
  struct Cached {
    uint64_t at = 0;
    std::variant<Observation, WeatherMiss> seen;
  };
  // The cached answer of a place, if it is still fresh at `now`; with the lock held.
  [[nodiscard]] const Cached* fresh(const std::string& place, uint64_t now) const;
  void keep(const std::string& place, Cached cached, uint64_t now);

  std::mutex mutex_;
  std::condition_variable looked_up_;
  std::map<std::string, Cached> cache_;
  std::set<std::string> looking_up_;  // places being looked up now
};

inline constexpr uint64_t kWeatherCacheSeconds = 900;
inline constexpr uint64_t kWeatherMissSeconds = 60;

// The service the configuration asks for; none when no weather is configured, or why it cannot start.
[[nodiscard]] std::variant<std::unique_ptr<WeatherService>, std::string> make_weather_service(
    const std::string& fixture, const std::string& upstream, const std::string& upstream_ca,
    const std::string& places_file, const std::string& default_place);

}  // namespace pawvella::server
