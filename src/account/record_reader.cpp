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
  const auto* member = find(name, alias);
  if (!member) {
    if (required) ok_ = false;
    return;
  }
  if (!member->is_string()) {
    ok_ = false;
    return;
  }
  out = member->get<std::string>();
}

void RecordReader::flag(bool& out, std::string_view name, std::string_view alias) {
  const auto* member = find(name, alias);
  if (!member) return;
  if (!member->is_boolean()) {
    ok_ = false;
    return;
  }
  out = member->get<bool>();
}

void RecordReader::count(uint64_t& out, std::string_view name, std::string_view alias) {
  const auto* member = find(name, alias);
  if (!member) return;
  // The parser keeps whole numbers apart from fractions and exponents; negatives are signed integers.
  if (!member->is_number_unsigned()) {
    ok_ = false;
    return;
  }
  out = member->get<uint64_t>();
}

}  // namespace pawvella
