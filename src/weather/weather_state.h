// Shared state of the weather: the last report per requested city, with when it was stored.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include "weather/weather_report.h"

namespace pawvella {

struct WeatherCacheEntry {
  WeatherReport report;
  std::chrono::steady_clock::time_point stored_at;
};

struct WeatherState {
  std::mutex mutex;
  std::unordered_map<std::string, WeatherCacheEntry> cache;  // "__ip__" is the caller's own location
};

}  // namespace pawvella
