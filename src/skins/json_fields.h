// Typed reads of package JSON members: a missing required key or a value of the wrong type marks the
// reader failed, and the caller answers its own fixed message.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella::packages {

class FieldReader {
 public:
  explicit FieldReader(const nlohmann::json& object) : object_(object), ok_(object.is_object()) {}
  bool ok() const { return ok_; }

  uint32_t u32(const char* key, std::optional<uint32_t> fallback = std::nullopt) {
    const nlohmann::json* value = find(key, fallback.has_value());
    if (!value) return fallback.value_or(0);
    if (!value->is_number_unsigned() || value->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) return fail(0u);
    return static_cast<uint32_t>(value->get<uint64_t>());
  }
  int64_t i64(const char* key, int64_t fallback) {
    const nlohmann::json* value = find(key, true);
    if (!value) return fallback;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
    if (value->is_number_unsigned() && value->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
      return static_cast<int64_t>(value->get<uint64_t>());
    return fail(int64_t{0});
  }
  std::string text(const char* key, std::optional<std::string> fallback = std::nullopt) {
    const nlohmann::json* value = find(key, fallback.has_value());
    if (!value) return fallback.value_or(std::string());
    if (!value->is_string()) return fail(std::string());
    return value->get<std::string>();
  }
  // Absent when the key is missing or null.
  std::optional<std::string> optional_text(const char* key) {
    const nlohmann::json* value = find(key, true);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) return fail(std::optional<std::string>());
    return value->get<std::string>();
  }
  bool boolean(const char* key, bool fallback) {
    const nlohmann::json* value = find(key, true);
    if (!value) return fallback;
    if (!value->is_boolean()) return fail(false);
    return value->get<bool>();
  }
  // The raw member; null pointer when missing (a failure unless optional).
  const nlohmann::json* any(const char* key, bool optional) { return find(key, optional); }

 private:
  const nlohmann::json* find(const char* key, bool optional) {
    if (!ok_) return nullptr;
    auto it = object_.find(key);
    if (it == object_.end()) {
      if (!optional) ok_ = false;
      return nullptr;
    }
    return &*it;
  }
  template <class T>
  T fail(T value) {
    ok_ = false;
    return value;
  }
  const nlohmann::json& object_;
  bool ok_;
};

}  // namespace pawvella::packages
