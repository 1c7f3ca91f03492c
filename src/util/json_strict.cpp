#include "util/json_strict.h"

#include <set>
#include <vector>

namespace pawvella {
namespace {

// Checks structure before parsing: depth, and keys seen twice in one object.
template <class Json>
class StructureCheck : public nlohmann::json_sax<Json> {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit StructureCheck(const StrictJsonLimits& limits) : limits_(limits) {}
  std::string error;

  bool null() override { return count(); }
  bool boolean(bool) override { return count(); }
  bool number_integer(number_integer_t) override { return count(); }
  bool number_unsigned(number_unsigned_t) override { return count(); }
  bool number_float(number_float_t, const string_t&) override { return count(); }
  bool string(string_t&) override { return count(); }
  bool binary(binary_t&) override { return count(); }
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return enter();
  }
  bool key(string_t& value) override {
    if (!limits_.allow_duplicate_keys && !keys_.back().insert(value).second) {
      error = "duplicate key \"" + value + "\"";
      return false;
    }
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    keys_.emplace_back();
    return enter();
  }
  bool end_array() override {
    keys_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Counted before the document is built, so a text of many tiny values costs nothing to refuse.
  bool count() {
    if (++values_ > limits_.max_values) {
      error = "more than " + std::to_string(limits_.max_values) + " values";
      return false;
    }
    return true;
  }
  bool enter() {
    if (!count()) return false;
    if (keys_.size() > limits_.max_depth) {
      error = "nesting deeper than " + std::to_string(limits_.max_depth);
      return false;
    }
    return true;
  }
  const StrictJsonLimits& limits_;
  std::vector<std::set<std::string>> keys_;
  size_t values_ = 0;
};

template <class Json>
std::variant<Json, std::string> parse_with(std::string_view text, const StrictJsonLimits& limits) {
  if (text.size() > limits.max_bytes) return "larger than " + std::to_string(limits.max_bytes) + " bytes";
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    return std::string("byte-order mark");
  StructureCheck<Json> check(limits);
  if (!Json::sax_parse(text.begin(), text.end(), &check, nlohmann::detail::input_format_t::json, true, false))
    return check.error.empty() ? std::string("unreadable JSON") : check.error;
  return Json::parse(text.begin(), text.end(), nullptr, false, false);
}

}  // namespace

std::variant<nlohmann::json, std::string> parse_json_strict(std::string_view text, const StrictJsonLimits& limits) {
  return parse_with<nlohmann::json>(text, limits);
}

std::variant<nlohmann::ordered_json, std::string> parse_ordered_json_strict(std::string_view text,
                                                                            const StrictJsonLimits& limits) {
  return parse_with<nlohmann::ordered_json>(text, limits);
}

}  // namespace pawvella
