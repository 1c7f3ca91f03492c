// What a command body answers: a JSON value, or the error text the page's promise rejects with.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

class CommandOutcome {
 public:
  static CommandOutcome ok(nlohmann::json value = nullptr) { return CommandOutcome(std::move(value)); }
  // An ordered record keeps its key order: it never passes through a sorted value on its way out.
  template <class T>
    requires std::same_as<std::remove_cvref_t<T>, nlohmann::ordered_json>
  static CommandOutcome ok(T&& value) {
    return ok_ordered(std::forward<T>(value));
  }
  // For records whose key order is part of their form.
  static CommandOutcome ok_ordered(nlohmann::ordered_json value) { return CommandOutcome(Ordered{std::move(value)}); }
  static CommandOutcome error(std::string text) { return CommandOutcome(Error{std::move(text)}); }

  bool is_ok() const { return !std::holds_alternative<Error>(value_); }
  // The answer as a plain value (keys sorted); `to_json_text` keeps an ordered answer's order.
  nlohmann::json value() const {
    if (const auto* ordered = std::get_if<Ordered>(&value_)) return nlohmann::json(ordered->value);
    return std::get<nlohmann::json>(value_);
  }
  // The answer as JSON text; broken UTF-8 in strings is replaced, never thrown on.
  std::string to_json_text() const {
    constexpr auto kReplace = nlohmann::json::error_handler_t::replace;
    if (const auto* ordered = std::get_if<Ordered>(&value_)) return ordered->value.dump(-1, ' ', false, kReplace);
    return std::get<nlohmann::json>(value_).dump(-1, ' ', false, kReplace);
  }
  const std::string& error_text() const { return std::get<Error>(value_).text; }

 private:
  struct Error {
    std::string text;
  };
  struct Ordered {
    nlohmann::ordered_json value;
  };
  explicit CommandOutcome(nlohmann::json value) : value_(std::move(value)) {}
  explicit CommandOutcome(Ordered value) : value_(std::move(value)) {}
  explicit CommandOutcome(Error error) : value_(std::move(error)) {}
  std::variant<nlohmann::json, Ordered, Error> value_;
};

}  // namespace pawvella
