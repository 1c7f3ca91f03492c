// Shared state of the weather badge: one cached answer per city, with its fetch time.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace pawvella {

struct WeatherCacheEntry {
  nlohmann::json answer;
  std::chrono::steady_clock::time_point fetched_at;
};

struct WeatherState {
  std::mutex mutex;
  std::unordered_map<std::string, WeatherCacheEntry> cache;  // "" is the caller's own location
};

}  // namespace pawvella
