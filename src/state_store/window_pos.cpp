#include "state_store/window_pos.h"

#include <cmath>
#include <limits>

#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "util/time.h"

namespace pawvella {
namespace {

using nlohmann::json;

constexpr double kMinDpi = 0.1;

std::optional<int32_t> as_i32(const json& value) {
  if (value.is_number_unsigned()) {
    const uint64_t v = value.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(v);
  }
  if (value.is_number_integer()) {
    const int64_t v = value.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(v);
  }
  return std::nullopt;
}

std::optional<uint64_t> as_u64(const json& value) {
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) return static_cast<uint64_t>(value.get<int64_t>());
  return std::nullopt;
}

// Fills `pos` from the members that are present; false on a wrong type or a missing x or y.
bool read_members(const json* x, const json* y, const json* dpi, const json* updated, SavedWindowPos& pos) {
  if (!x || !y) return false;
  const auto px = as_i32(*x);
  const auto py = as_i32(*y);
  if (!px || !py) return false;
  pos.x = *px;
  pos.y = *py;
  if (dpi) {
    if (!dpi->is_number()) return false;
    pos.dpi = dpi->get<double>();
  }
  if (updated) {
    const auto value = as_u64(*updated);
    if (!value) return false;
    pos.updatedAt = *value;
  }
  return true;
}

const json* find(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

}  // namespace

std::string serialize_saved_window_pos(const SavedWindowPos& pos) {
  nlohmann::ordered_json out;
  out["x"] = pos.x;
  out["y"] = pos.y;
  out["dpi"] = pos.dpi;
  out["updatedAt"] = pos.updatedAt;
  return out.dump();
}

std::optional<SavedWindowPos> parse_saved_window_pos(std::string_view text) {
  auto parsed = parse_state_json(text);
  const json* value = std::get_if<json>(&parsed);
  if (!value) return std::nullopt;
  SavedWindowPos pos;
  if (value->is_object()) {
    if (!read_members(find(*value, "x"), find(*value, "y"), find(*value, "dpi"), find(*value, "updatedAt"), pos)) {
      return std::nullopt;
    }
    return pos;
  }
  if (value->is_array() && value->size() >= 2 && value->size() <= 4) {
    const auto at = [&](size_t i) { return i < value->size() ? &(*value)[i] : nullptr; };
    if (!read_members(at(0), at(1), at(2), at(3), pos)) return std::nullopt;
    return pos;
  }
  return std::nullopt;
}

void save_window_pos(const StateStore& store, int32_t x, int32_t y, double dpi) {
  SavedWindowPos pos;
  pos.x = x;
  pos.y = y;
  pos.dpi = std::isfinite(dpi) && dpi > kMinDpi ? dpi : 1.0;
  pos.updatedAt = store.unix_now_ms();
  (void)save_json_state(store, store.paths(state_file::kWindowPos), serialize_saved_window_pos(pos), kWindowPosLimit);
}

std::optional<SavedWindowPos> load_window_pos(const StateStore& store) {
  const std::optional<std::string> text = load_newest_json(store, store.paths(state_file::kWindowPos));
  if (!text) return std::nullopt;
  std::optional<SavedWindowPos> pos = parse_saved_window_pos(*text);
  if (!pos || !std::isfinite(pos->dpi) || !(pos->dpi > kMinDpi)) return std::nullopt;
  return pos;
}

uint64_t unix_now_ms() {
  const auto now = unix_now();
  if (!now) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(*now).count());
}

}  // namespace pawvella
