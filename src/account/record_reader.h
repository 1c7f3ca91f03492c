// Reads typed members of a JSON object by the record rules: a key may have two spellings, both at once
// is a repeat, and a value of the wrong kind (null included) makes the record unreadable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pawvella {

class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& value) : object_(value), ok_(value.is_object()) {}

  // The member under either spelling; null when absent. A member under both spellings fails the record.
  const nlohmann::json* find(std::string_view name, std::string_view alias = {});

  // Each fills `out` when the member is present and of the right kind, and fails the record when it is
  // present with another kind, or missing while `required`.
  void text(std::string& out, std::string_view name, std::string_view alias = {}, bool required = false);
  void flag(bool& out, std::string_view name, std::string_view alias = {});
  void count(uint64_t& out, std::string_view name, std::string_view alias = {});

  void fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  template <class T>
  void take(T& out, std::string_view name, std::string_view alias, bool required,
            bool (nlohmann::json::*is_kind)() const noexcept) {
    const auto* member = find(name, alias);
    if (!member) {
      if (required) ok_ = false;
      return;
    }
    if (!(member->*is_kind)()) {
      ok_ = false;
      return;
    }
    out = member->get<T>();
  }

  const nlohmann::json& object_;
  bool ok_;
};

}  // namespace pawvella
