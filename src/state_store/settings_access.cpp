#include "state_store/settings_access.h"

#include <algorithm>
#include <cmath>

#include "state_store/best_copy.h"
#include "util/json_strict.h"

namespace pawvella {
namespace {

using nlohmann::json;

constexpr double kMinPetScale = 0.3;
constexpr double kMaxPetScale = 2.0;
constexpr const char* kPreferAdminLaunch = "preferAdminLaunch";

// The stored member, or none when the settings lack it.
const json* member(const json& settings, const char* key) {
  if (!settings.is_object()) return nullptr;
  const auto found = settings.find(key);
  return found == settings.end() ? nullptr : &*found;
}

bool flag(const json& settings, const char* key, bool fallback) {
  const json* value = member(settings, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

double pet_scale_of(const json& settings) {
  const json* value = member(settings, "petScale");
  if (!value || !value->is_number()) return 1.0;
  const double scale = value->get<double>();
  if (!std::isfinite(scale)) return 1.0;
  return std::clamp(scale, kMinPetScale, kMaxPetScale);
}

json parsed_settings(const std::optional<std::string>& text) {
  if (!text) return json();
  auto parsed = parse_state_json(*text);
  json* value = std::get_if<json>(&parsed);
  return value ? std::move(*value) : json();
}

}  // namespace

NativeSettings native_settings_of(const std::optional<std::string>& text) {
  const json settings = parsed_settings(text);
  NativeSettings out;
  out.prefer_admin_launch = flag(settings, kPreferAdminLaunch, false);
  out.always_on_top = flag(settings, "alwaysOnTop", true);
  out.stream_capture_mode = flag(settings, "streamCaptureMode", false);
  out.pet_scale = pet_scale_of(settings);
  return out;
}

double read_pet_scale_setting(const StateStore& store) { return pet_scale_of(parsed_settings(read_settings_json(store))); }
bool read_always_on_top_setting(const StateStore& store) {
  return flag(parsed_settings(read_settings_json(store)), "alwaysOnTop", true);
}
bool read_prefer_admin_launch(const StateStore& store) {
  return flag(parsed_settings(read_settings_json(store)), kPreferAdminLaunch, false);
}
bool read_stream_capture_mode_setting(const StateStore& store) {
  return flag(parsed_settings(read_settings_json(store)), "streamCaptureMode", false);
}

SaveResult store_prefer_admin_launch(const StateStore& store, bool value) {
  const StatePaths paths = store.paths(state_file::kSettings);
  // One hold from the read to the write, so a page save in between is never overwritten by a stale copy.
  std::lock_guard lock(persistence_lock());
  std::optional<BestCopy> best = choose_best_copy(store.files(), paths, KeyKind::kUpdatedAt);
  json settings = best ? std::move(best->file.value) : json::object();
  settings[kPreferAdminLaunch] = value;
  settings["updatedAt"] = std::max<uint64_t>(store.unix_now_ms(), 1);
  std::string text;
  try {
    text = settings.dump();
  } catch (const json::exception& error) {
    return std::string("failed to serialize settings: ") + error.what();
  }
  if (text.size() > kSettingsLimit) return std::string("payload exceeds maximum allowed size");
  return write_both_folders_locked(store, paths, text);
}

SaveResult write_settings_json_from_page(const StateStore& store, std::string_view text) {
  const StatePaths paths = store.paths(state_file::kSettings);
  const SaveRewrite keep_stored_preference = [&](const json& incoming,
                                                 std::string_view received) -> std::optional<std::string> {
    const auto asked = incoming.find(kPreferAdminLaunch);
    if (asked == incoming.end() || !asked->is_boolean() || !asked->get<bool>()) return std::nullopt;
    std::optional<BestCopy> best = choose_best_copy(store.files(), paths, KeyKind::kUpdatedAt);
    const json* stored = nullptr;
    if (best && best->file.value.contains(kPreferAdminLaunch)) stored = &best->file.value[kPreferAdminLaunch];
    if (stored && stored->is_boolean() && stored->get<bool>()) return std::nullopt;
    const auto keep = [&](auto& object) {
      if (stored && stored->is_boolean()) {
        object[kPreferAdminLaunch] = false;
      } else {
        object.erase(kPreferAdminLaunch);
      }
      return object.dump();
    };
    // Keep the page's member order where the text allows; only this one member changes.
    StrictJsonLimits limits;
    limits.max_depth = 1024;
    auto ordered = parse_ordered_json_strict(received, limits);
    if (auto* object = std::get_if<nlohmann::ordered_json>(&ordered)) return keep(*object);
    json copy = incoming;
    return keep(copy);
  };
  return save_guarded(store, paths, text, kSettingsLimit, {}, keep_stored_preference);
}

}  // namespace pawvella
