#include "account/record_reader.h"

namespace pawvella {

const nlohmann::json* RecordReader::find(std::string_view name, std::string_view alias) {
  if (!ok_) return nullptr;
  const auto first = object_.find(std::string(name));
  const auto second = alias.empty() ? object_.end() : object_.find(std::string(alias));
  if (first != object_.end() && second != object_.end()) {
    ok_ = false;
    return nullptr;
  }
  if (first != object_.end()) return &*first;
  if (second != object_.end()) return &*second;
  return nullptr;
}

void RecordReader::text(std::string& out, std::string_view name, std::string_view alias, bool required) {
  take(out, name, alias, required, &nlohmann::json::is_string);
}

void RecordReader::flag(bool& out, std::string_view name, std::string_view alias) {
  take(out, name, alias, false, &nlohmann::json::is_boolean);
}

void RecordReader::count(uint64_t& out, std::string_view name, std::string_view alias) {
  // The parser keeps whole numbers apart from fractions and exponents; negatives are signed integers.
  take(out, name, alias, false, &nlohmann::json::is_number_unsigned);
}

}  // namespace pawvella
