// The weather record: the server's answer read strictly, and the report the pages hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

inline constexpr const char* kWeatherFormatText = "天气接口返回格式异常";
inline constexpr const char* kWeatherRefusedText = "未能获取实时天气";
inline constexpr const char* kWeatherNoTemperatureText = "缺少温度数据";
inline constexpr const char* kWeatherUnreachableText = "暂时无法连接天气服务，请检查网络或稍后重试";

struct WeatherReport {
  std::string source = "ip";
  std::string city = "当前位置";
  std::string region;
  std::string country;
  int32_t temp_c = 0;
  int32_t feels_like_c = 0;
  std::optional<int32_t> humidity;
  std::optional<int32_t> wind_kmh;
  int32_t weather_code = 2;
  std::string condition = "多云";
  std::string icon = "cloudy";
  bool is_day = true;
  int64_t updated_at = 0;

  bool operator==(const WeatherReport&) const = default;
  // {source, city, region, country, tempC, feelsLikeC, humidity, windKmh, weatherCode, condition, icon,
  //  isDay, updatedAt}
  nlohmann::ordered_json to_json() const;
};

struct WeatherFailure {
  std::string text;
  bool refusal = false;  // the server said `ok` false; otherwise the answer was unusable
};

// The body of the weather endpoint as a report, or why not.
std::variant<WeatherReport, WeatherFailure> parse_weather_response(std::string_view body);

}  // namespace pawvella
