// What a command body answers: a JSON value, or the error text the page's promise rejects with.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

namespace pawvella {

class CommandOutcome {
 public:
  static CommandOutcome ok(nlohmann::json value = nullptr) { return CommandOutcome(std::move(value)); }
  static CommandOutcome error(std::string text) { return CommandOutcome(Error{std::move(text)}); }

  bool is_ok() const { return std::holds_alternative<nlohmann::json>(value_); }
  const nlohmann::json& value() const { return std::get<nlohmann::json>(value_); }
  const std::string& error_text() const { return std::get<Error>(value_).text; }

 private:
  struct Error {
    std::string text;
  };
  explicit CommandOutcome(nlohmann::json value) : value_(std::move(value)) {}
  explicit CommandOutcome(Error error) : value_(std::move(error)) {}
  std::variant<nlohmann::json, Error> value_;
};

}  // namespace pawvella
