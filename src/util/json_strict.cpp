#include "util/json_strict.h"

#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace pawvella {
namespace {

// Builds the value in one pass and stops at the first rule broken (depth, the value budget, a repeated
// key), so a hostile text costs no more than the part of it read so far. nlohmann's callback parser
// rescans an object's members after each child (quadratic) and its ordered object searches linearly per
// key; this builder does neither.
template <class Json>
class CheckedDomBuilder {
 public:
  using number_integer_t = typename Json::number_integer_t;
  using number_unsigned_t = typename Json::number_unsigned_t;
  using number_float_t = typename Json::number_float_t;
  using string_t = typename Json::string_t;
  using binary_t = typename Json::binary_t;
  using object_t = typename Json::object_t;
  using array_t = typename Json::array_t;

  CheckedDomBuilder(Json& root, const StrictJsonLimits& limits) : root_(root), limits_(limits) {}
  std::string error;

  bool null() { return place(Json(nullptr)) != nullptr; }
  bool boolean(bool value) { return place(Json(value)) != nullptr; }
  bool number_integer(number_integer_t value) { return place(Json(value)) != nullptr; }
  bool number_unsigned(number_unsigned_t value) { return place(Json(value)) != nullptr; }
  bool number_float(number_float_t value, const string_t&) { return place(Json(value)) != nullptr; }
  bool string(string_t& value) { return place(Json(std::move(value))) != nullptr; }
  bool binary(binary_t& value) { return place(Json::binary(std::move(value))) != nullptr; }
  bool start_object(std::size_t) { return enter(Json::value_t::object); }
  bool start_array(std::size_t) { return enter(Json::value_t::array); }
  bool end_object() { return leave(); }
  bool end_array() { return leave(); }
  bool key(string_t& value) {
    if (!keys_.back().insert(value).second && !limits_.allow_duplicate_keys) {
      error = "duplicate key \"" + value + "\"";
      return false;
    }
    key_ = std::move(value);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    error = ex.what();
    return false;
  }

 private:
  bool enter(typename Json::value_t type) {
    if (open_.size() >= limits_.max_depth) {
      error = "nesting deeper than " + std::to_string(limits_.max_depth);
      return false;
    }
    Json* slot = place(Json(type));
    if (!slot) return false;
    open_.push_back(slot);
    keys_.emplace_back();
    return true;
  }
  bool leave() {
    open_.pop_back();
    keys_.pop_back();
    return true;
  }
  // Adds a value to the open container (or makes it the root); the answer is where it now lives.
  // Pointers into a container stay valid while it is open: a sibling is only added after it closes.
  Json* place(Json&& value) {
    if (++values_ > limits_.max_values) {
      error = "more than " + std::to_string(limits_.max_values) + " values";
      return nullptr;
    }
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      auto& items = parent.template get_ref<array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    auto& members = parent.template get_ref<object_t&>();
    if constexpr (requires { typename object_t::Container; }) {
      // Ordered object: the key set above already ruled out a repeat unless repeats are allowed.
      if (limits_.allow_duplicate_keys) {
        if (auto found = members.find(key_); found != members.end()) return &(found->second = std::move(value));
      }
      auto& entries = static_cast<typename object_t::Container&>(members);
      entries.emplace_back(std::move(key_), std::move(value));
      return &entries.back().second;
    } else {
      return &(members[std::move(key_)] = std::move(value));
    }
  }

  Json& root_;
  const StrictJsonLimits& limits_;
  std::vector<Json*> open_;
  std::vector<std::set<string_t>> keys_;
  string_t key_;
  size_t values_ = 0;
};

template <class Json>
std::variant<Json, std::string> parse_with(std::string_view text, const StrictJsonLimits& limits) {
  if (text.size() > limits.max_bytes) return "larger than " + std::to_string(limits.max_bytes) + " bytes";
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF)
    return std::string("byte-order mark");
  Json value;
  CheckedDomBuilder<Json> builder(value, limits);
  if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, false))
    return builder.error.empty() ? std::string("unreadable JSON") : builder.error;
  return value;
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
