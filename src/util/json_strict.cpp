#include "util/json_strict.h"

#include <set>
#include <vector>

namespace pawvella {
namespace {

// Builds the document in one pass while checking it: depth, the value budget, and keys seen twice in one
// object. Strings are moved in from the reader, so a long one is held once, not twice.
template <class Json>
class CheckedBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;

  explicit CheckedBuilder(const StrictJsonLimits& limits) : limits_(limits) {}
  std::string error;
  Json root;

  bool null() { return put(nullptr) != nullptr; }
  bool boolean(bool value) { return put(value) != nullptr; }
  bool number_integer(number_integer_t value) { return put(value) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return put(value) != nullptr; }
  bool number_float(number_float_t value, const string_t&) { return put(value) != nullptr; }
  bool string(string_t& value) { return put(std::move(value)) != nullptr; }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) { return enter(Json::object()); }
  bool key(string_t& value) {
    if (!limits_.allow_duplicate_keys && !keys_.back().insert(value).second) {
      error = "duplicate key \"" + value + "\"";
      return false;
    }
    key_ = std::move(value);
    return true;
  }
  bool end_object() { return leave(); }
  bool start_array(std::size_t) { return enter(Json::array()); }
  bool end_array() { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error = ex.what();
    return false;
  }

 private:
  template <class Value>
  Json* put(Value&& value) {
    if (++values_ > limits_.max_values) {
      error = "more than " + std::to_string(limits_.max_values) + " values";
      return nullptr;
    }
    if (open_.empty()) {
      root = Json(std::forward<Value>(value));
      return &root;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(Json(std::forward<Value>(value)));
      return &parent.back();
    }
    Json& slot = parent[key_];
    slot = Json(std::forward<Value>(value));
    return &slot;
  }
  bool enter(Json container) {
    Json* placed = put(std::move(container));
    if (!placed) return false;
    open_.push_back(placed);
    keys_.emplace_back();
    if (open_.size() > limits_.max_depth) {
      error = "nesting deeper than " + std::to_string(limits_.max_depth);
      return false;
    }
    return true;
  }
  bool leave() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }

  const StrictJsonLimits& limits_;
  std::vector<Json*> open_;
  std::vector<std::set<std::string>> keys_;
  string_t key_;
  size_t values_ = 0;
};

template <class Json>
std::variant<Json, std::string> parse_with(std::string_view text, const StrictJsonLimits& limits) {
  if (text.size() > limits.max_bytes) return "larger than " + std::to_string(limits.max_bytes) + " bytes";
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    return std::string("byte-order mark");
  CheckedBuilder<Json> builder(limits);
  if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, false))
    return builder.error.empty() ? std::string("unreadable JSON") : builder.error;
  return std::move(builder.root);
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
