#include "commands/arg_json.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <limits>

namespace pawvella {
namespace {

// Deep enough for any page value; bounds the parser's and destructor's recursion.
constexpr size_t kMaxDepth = 256;

// Builds the ordered value like nlohmann's own DOM parser, and records repeated keys.
class ArgsBuilder : public nlohmann::json_sax<ArgJson> {
 public:
  explicit ArgsBuilder(ArgsDocument& document) : document_(document) {}
  std::string error;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(ArgJson::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(ArgJson::object()); }
  bool key(string_t& value) override {
    ArgJson& object = *stack_.back();
    const auto found = object.find(value);
    if (found != object.end()) {
      // The first value stays; the repeated one is read and dropped. Inside a dropped value nothing
      // is remembered: no reader sees it.
      if (order_.back() != kDropped) repeats_.push_back({order_.back(), value, object.size()});
      slot_ = &dropped_.emplace_back();
      slot_dropped_ = true;
    } else {
      slot_ = &object[value];
      slot_dropped_ = false;
    }
    return true;
  }

  // Points each repeat at its object in the finished tree. Objects move while the tree grows (an
  // ordered object copies its members when it reallocates), so repeats are kept by the order in which
  // their objects opened, and the finished tree, walked in that order, gives each its final address.
  void resolve_repeats() {
    std::vector<const ArgJson::object_t*> by_order;
    by_order.reserve(next_order_);
    walk(document_.root, by_order);
    for (Repeat& repeat : repeats_) {
      if (repeat.order < by_order.size() && by_order[repeat.order])
        document_.duplicates.push_back({by_order[repeat.order], std::move(repeat.key), repeat.members_before});
    }
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(ArgJson::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  ArgJson* place(ArgJson value) {
    if (stack_.empty()) {
      document_.root = std::move(value);
      return &document_.root;
    }
    ArgJson& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool put(ArgJson value) {
    place(std::move(value));
    return true;
  }
  bool open(ArgJson container) {
    if (stack_.size() >= kMaxDepth) {
      error = "nesting deeper than " + std::to_string(kMaxDepth);
      return false;
    }
    const bool dropped = !stack_.empty() && (order_.back() == kDropped || (stack_.back()->is_object() && slot_dropped_));
    stack_.push_back(place(std::move(container)));
    order_.push_back(dropped ? kDropped : next_order_++);
    return true;
  }
  bool close() {
    stack_.pop_back();
    order_.pop_back();
    return true;
  }

  // Containers of the finished tree in the order they opened (depth first, members in order).
  static void walk(const ArgJson& value, std::vector<const ArgJson::object_t*>& by_order) {
    if (value.is_object()) {
      by_order.push_back(value.get_ptr<const ArgJson::object_t*>());
      for (const auto& member : value.items()) walk(member.value(), by_order);
    } else if (value.is_array()) {
      by_order.push_back(nullptr);
      for (const ArgJson& item : value) walk(item, by_order);
    }
  }

  static constexpr size_t kDropped = static_cast<size_t>(-1);
  struct Repeat {
    size_t order;  // which container, counted as they opened
    std::string key;
    size_t members_before;
  };

  ArgsDocument& document_;
  std::vector<ArgJson*> stack_;
  std::vector<size_t> order_;  // beside stack_: each open container's order, or kDropped
  size_t next_order_ = 0;
  std::vector<Repeat> repeats_;
  ArgJson* slot_ = nullptr;
  bool slot_dropped_ = false;
  std::deque<ArgJson> dropped_;  // stable addresses while a dropped value is being built
};

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

template <class T>
ReadResult<T> read_whole(const ArgJson& value, std::string_view wanted) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > std::numeric_limits<T>::max()) return ArgFailure{invalid_value_detail(value, wanted)};
    return static_cast<T>(number);
  }
  if (value.is_number_integer()) return ArgFailure{invalid_value_detail(value, wanted)};  // negative
  return ArgFailure{invalid_type_detail(value, wanted)};
}

}  // namespace

const ArgJson* ArgsDocument::member(std::string_view key) const {
  if (!root.is_object()) return nullptr;
  const auto found = root.find(key);
  return found == root.end() ? nullptr : &found.value();
}

const ArgsDocument::Duplicate* ArgsDocument::duplicate_in(const ArgJson& object, size_t members_seen) const {
  const auto* target = object.get_ptr<const ArgJson::object_t*>();
  for (const Duplicate& duplicate : duplicates) {
    if (duplicate.object == target && duplicate.members_before == members_seen) return &duplicate;
  }
  return nullptr;
}

std::variant<ArgsDocument, std::string> parse_args_document(std::string_view text) {
  ArgsDocument document;
  ArgsBuilder builder(document);
  if (!ArgJson::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true, false))
    return builder.error.empty() ? std::string("unreadable JSON") : builder.error;
  builder.resolve_repeats();
  return document;
}

std::string describe_found(const ArgJson& value) {
  switch (value.type()) {
    case ArgJson::value_t::null:
      return "null";
    case ArgJson::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case ArgJson::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case ArgJson::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case ArgJson::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case ArgJson::value_t::string:
      return "string " + value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
    case ArgJson::value_t::array:
      return "sequence";
    case ArgJson::value_t::object:
      return "map";
    case ArgJson::value_t::binary:
    case ArgJson::value_t::discarded:
      break;
  }
  return "bytes";
}

std::string invalid_type_detail(const ArgJson& found, std::string_view wanted) {
  return "invalid type: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string invalid_value_detail(const ArgJson& found, std::string_view wanted) {
  return "invalid value: " + describe_found(found) + ", expected " + std::string(wanted);
}

std::string missing_key_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string bytes_payload_detail(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(detail);
  return text;
}

ReadResult<bool> read_bool(const ArgJson& value) {
  if (value.is_boolean()) return value.get<bool>();
  return ArgFailure{invalid_type_detail(value, "a boolean")};
}

ReadResult<double> read_f64(const ArgJson& value) {
  if (value.is_number()) return value.get<double>();
  return ArgFailure{invalid_type_detail(value, "f64")};
}

ReadResult<uint8_t> read_u8(const ArgJson& value) { return read_whole<uint8_t>(value, "u8"); }
ReadResult<uint32_t> read_u32(const ArgJson& value) { return read_whole<uint32_t>(value, "u32"); }
ReadResult<uint64_t> read_u64(const ArgJson& value) { return read_whole<uint64_t>(value, "u64"); }

ReadResult<std::string> read_string(const ArgJson& value) {
  if (value.is_string()) return value.get<std::string>();
  return ArgFailure{invalid_type_detail(value, "a string")};
}

}  // namespace pawvella
