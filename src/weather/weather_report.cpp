/*
 * Reads the weather endpoint's JSON through a streaming handler, without building a document, and
 * turns the collected fields into a report or a failure. For a listed key, key() points current_
 * at its field, and the next value callback checks the value, stores it and clears the pointer. A
 * callback that returns false stops the parse, so one wrong type spoils the whole answer.
 * parse_weather_response then looks at ok before the temperature and fills gaps with defaults.
 */
#include "weather/weather_report.h"

#include <limits>
#include <map>

namespace pawvella {
namespace {

enum class Kind { kBool, kString, kInt32, kInt64 };

struct Field {
  explicit Field(Kind k) : kind(k) {}
  Kind kind;
  bool seen = false;
  bool present = false;  // seen and not null
  bool flag = false;
  std::string text;
  int64_t number = 0;
};

// The listed keys of the top-level object, each at most once and of its type; everything else is
// skipped whatever it holds.
class WeatherReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::map<std::string, Field, std::less<>> fields{
      {"ok", Field(Kind::kBool)},          {"message", Field(Kind::kString)},   {"source", Field(Kind::kString)},
      {"city", Field(Kind::kString)},      {"region", Field(Kind::kString)},    {"country", Field(Kind::kString)},
      {"tempC", Field(Kind::kInt32)},      {"feelsLikeC", Field(Kind::kInt32)}, {"humidity", Field(Kind::kInt32)},
      {"windKmh", Field(Kind::kInt32)},    {"weatherCode", Field(Kind::kInt32)}, {"condition", Field(Kind::kString)},
      {"icon", Field(Kind::kString)},      {"isDay", Field(Kind::kBool)},       {"updatedAt", Field(Kind::kInt64)}};
  bool top_is_object = false;

  // Null is accepted for a listed key of any kind and leaves present false, so it counts as
  // missing: a null humidity gives no humidity, a null ok gives the format failure.
  bool null() override { return take([](Field&) { return true; }, true); }
  bool boolean(bool value) override {
    // The comma expression stores the value and yields true; without it a JSON false would itself
    // fail the check and end the parse.
    return take([&](Field& f) { return f.kind == Kind::kBool && (f.flag = value, true); });
  }
  bool number_integer(number_integer_t value) override { return integer(value); }
  bool number_unsigned(number_unsigned_t value) override {
    // Tested before the cast, because a value above the int64 maximum does not fit. Under an
    // unlisted key it is still skipped without error.
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return take([](Field&) { return false; });
    return integer(static_cast<int64_t>(value));
  }
  // A number written with a fraction arrives here, so a tempC of 21.0 is refused, not rounded.
  bool number_float(number_float_t, const string_t&) override { return take([](Field&) { return false; }); }
  bool string(string_t& value) override {
    return take([&](Field& f) { return f.kind == Kind::kString && (f.text = value, true); });
  }
  bool binary(binary_t&) override { return take([](Field&) { return false; }); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) top_is_object = true;
    return open();
  }
  bool key(string_t& value) override {
    // Only keys of the top-level object are matched; a nested "ok" sits at depth 2 or more and is
    // ignored.
    if (depth_ == 1) {
      auto it = fields.find(value);
      current_ = it == fields.end() ? nullptr : &it->second;
      if (current_ && current_->seen) return false;  // a listed key given twice
      if (current_) current_->seen = true;
    }
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool integer(int64_t value) {
    // The range check here keeps the later cast to int32_t lossless: 3000000000 passes for
    // updatedAt but not for tempC.
    return take([&](Field& f) {
      if (f.kind == Kind::kInt32 && (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()))
        return false;
      if (f.kind != Kind::kInt32 && f.kind != Kind::kInt64) return false;
      f.number = value;
      return true;
    });
  }
  // A value directly under a listed key is checked and kept; values of other keys are skipped.
  template <class Check>
  bool take(Check check, bool is_null = false) {
    if (depth_ != 1 || !current_) return true;
    Field& field = *current_;
    current_ = nullptr;
    if (is_null) return true;
    if (!check(field)) return false;
    field.present = true;
    return true;
  }
  // The outermost object raises depth_ from 0 to 1, the level where listed keys are matched.
  // Containers under unlisted keys raise it further until close() brings it back, which keeps
  // their contents out of the fields.
  bool open() {
    if (depth_ == 1 && current_) {
      current_ = nullptr;
      return false;  // a listed key holding an object or array
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  Field* current_ = nullptr;
};

}  // namespace

nlohmann::ordered_json WeatherReport::to_json() const {
  nlohmann::ordered_json json;
  json["source"] = source;
  json["city"] = city;
  json["region"] = region;
  json["country"] = country;
  json["tempC"] = temp_c;
  json["feelsLikeC"] = feels_like_c;
  // The key stays in the output as null when there is no reading. Both branches are wrapped
  // because the conditional needs one common type.
  json["humidity"] = humidity ? nlohmann::ordered_json(*humidity) : nlohmann::ordered_json(nullptr);
  json["windKmh"] = wind_kmh ? nlohmann::ordered_json(*wind_kmh) : nlohmann::ordered_json(nullptr);
  json["weatherCode"] = weather_code;
  json["condition"] = condition;
  json["icon"] = icon;
  json["isDay"] = is_day;
  json["updatedAt"] = updated_at;
  return json;
}

std::variant<WeatherReport, WeatherFailure> parse_weather_response(std::string_view body) {
  WeatherReader reader;
  // The two true arguments make the parser refuse text after the top-level value and skip
  // comments.
  const bool read = nlohmann::json::sax_parse(body, &reader, nlohmann::json::input_format_t::json, true, true);
  auto& f = reader.fields;
  if (!read || !reader.top_is_object || !f.at("ok").present) return WeatherFailure{kWeatherFormatText, false};
  if (!f.at("ok").flag) {
    const Field& message = f.at("message");
    return WeatherFailure{message.present ? message.text : std::string(kWeatherRefusedText), true};
  }
  // Required only once ok is true, so a refusal keeps the server's message without a temperature.
  // The dereference of tempC below relies on this check.
  if (!f.at("tempC").present) return WeatherFailure{kWeatherNoTemperatureText, false};
  WeatherReport report;
  // Leaves the target untouched when the key is missing or null, so city keeps its default from
  // WeatherReport; an empty string does replace it.
  const auto text = [&](const char* key, std::string& out) {
    if (f.at(key).present) out = f.at(key).text;
  };
  const auto number = [&](const char* key) -> std::optional<int32_t> {
    if (!f.at(key).present) return std::nullopt;
    return static_cast<int32_t>(f.at(key).number);
  };
  text("source", report.source);
  text("city", report.city);
  text("region", report.region);
  text("country", report.country);
  report.temp_c = *number("tempC");
  report.feels_like_c = number("feelsLikeC").value_or(report.temp_c);
  report.humidity = number("humidity");
  report.wind_kmh = number("windKmh");
  report.weather_code = number("weatherCode").value_or(2);
  text("condition", report.condition);
  text("icon", report.icon);
  if (f.at("isDay").present) report.is_day = f.at("isDay").flag;
  if (f.at("updatedAt").present) report.updated_at = f.at("updatedAt").number;
  return report;
}

}  // namespace pawvella
