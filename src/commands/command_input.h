// What a command body receives: the app handle, the calling window and its arguments, already read.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/arg_json.h"
#include "commands/command_spec.h"
#include "shell/app_handle.h"

namespace pawvella {

using StringMap = std::map<std::string, std::string>;

// One argument as read: monostate when an optional argument is absent; records are held in std::any
// as their reader made them.
using ArgValue = std::variant<std::monostate, bool, double, uint8_t, uint32_t, uint64_t, std::string, ArgJson,
                              std::vector<std::string>, StringMap, std::any, std::vector<std::any>>;

class CommandInput {
 public:
  CommandInput(AppHandle app, const CommandSpec& spec, std::string window_label, std::vector<ArgValue> values);

  const AppHandle& app() const { return app_; }
  std::string_view command() const { return spec_->name; }
  // The label of the window that made the call.
  const std::string& window_label() const { return window_label_; }

  // A present argument of this key; a key the command does not declare, or a type other than the
  // one it reads as, is a fault of the body and throws std::logic_error.
  template <class T>
  const T& get(std::string_view key) const {
    const T* value = std::get_if<T>(&slot(key));
    if (!value) throw_wrong_access(key);
    return *value;
  }
  // An optional argument: nullopt when it was absent.
  template <class T>
  std::optional<T> get_optional(std::string_view key) const {
    const ArgValue& value = slot(key);
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    const T* typed = std::get_if<T>(&value);
    if (!typed) throw_wrong_access(key);
    return *typed;
  }
  bool has(std::string_view key) const { return !std::holds_alternative<std::monostate>(slot(key)); }

  // A record argument as its reader made it.
  template <class R>
  const R& record(std::string_view key) const {
    const R* value = std::any_cast<R>(&get<std::any>(key));
    if (!value) throw_wrong_access(key);
    return *value;
  }
  template <class R>
  std::vector<R> record_list(std::string_view key) const {
    std::vector<R> out;
    for (const std::any& item : get<std::vector<std::any>>(key)) {
      const R* value = std::any_cast<R>(&item);
      if (!value) throw_wrong_access(key);
      out.push_back(*value);
    }
    return out;
  }

 private:
  const ArgValue& slot(std::string_view key) const;
  [[noreturn]] void throw_wrong_access(std::string_view key) const;

  AppHandle app_;
  const CommandSpec* spec_;
  std::string window_label_;
  std::vector<ArgValue> values_;
};

}  // namespace pawvella
