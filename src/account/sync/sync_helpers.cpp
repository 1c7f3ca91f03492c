#include "account/sync/sync_helpers.h"

#include <algorithm>

namespace pawvella::sync {

const std::array<std::string_view, 29> kAppearanceKeys = {
    "skin",              "headphoneMode",     "petOutline",         "petOutlineColor",   "catEyePreset",
    "catEyeStyle",       "petEyeStyles",      "catEyeColorLeft",    "catEyeColorRight",  "catHeterochromia",
    "deskThemePreset",   "deskKeyboardStyle", "deskBaseColor",      "deskKeyColor",      "deskAccentColor",
    "deskMouseColor",    "gamepadThemePreset", "gamepadStyle",      "gamepadFaceStyle",  "gamepadShellColor",
    "gamepadGripColor",  "gamepadStickColor", "gamepadAccentColor", "tabletThemePreset", "tabletStyle",
    "tabletBodyColor",   "tabletCanvasColor", "tabletPenColor",     "tabletAccentColor"};

const std::array<std::string_view, 35> kDeviceLocalKeys = {
    "deviceId",            "deviceHash",          "windowPos",           "window_pos",
    "autostart",           "autoStart",           "launchAtLogin",       "preferAdmin",
    "prefer_admin",        "preferAdminLaunch",   "showcaseMode",        "deskKeyboardTheme",
    "headphoneStyle",      "headphoneColor",      "keyBubbleTheme",      "keyBubbleScale",
    "headAccessory",       "faceAccessory",       "bodyAccessory",       "wingsAccessory",
    "mouseAccessory",      "headAccessoryColor",  "faceAccessoryColor",  "bodyAccessoryColor",
    "wingsAccessoryColor", "mouseAccessoryColor", "headAccessoryScale",  "faceAccessoryScale",
    "bodyAccessoryScale",  "wingsAccessoryScale", "mouseAccessoryScale", "headAccessoryMaterial",
    "accessoryColors",     "accessoryScales",     "accessoryMaterials"};

const std::array<std::string_view, 9> kCosmeticKeys = {
    "equippedBySpecies", "sceneOutfitsBySpecies", "equippedKeyboardId", "equippedBubbleId", "bubbleScales",
    "accessoryColors",   "accessoryScales",       "accessoryMaterials", "recentCustomColors"};

namespace {

template <size_t N>
bool listed(const std::array<std::string_view, N>& keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

bool shows_cosmetics(const Json& value) {
  if (value.is_object() || value.is_array()) return !value.empty();
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return !text.empty() && text != "bubble_default" && text != "kb_default";
}

// Sets "updatedAt" = max(t, merged's whole updatedAt) in both objects, unless t is 0.
void stamp(SettingsMerge& result, uint64_t t) {
  if (t == 0) return;
  uint64_t u = t;
  if (auto local = whole_member(result.merged, "updatedAt"); local && *local > t) u = *local;
  result.merged["updatedAt"] = u;
  result.applied["updatedAt"] = u;
}

}  // namespace

bool is_appearance_key(std::string_view key) { return listed(kAppearanceKeys, key); }
bool is_device_local_key(std::string_view key) { return listed(kDeviceLocalKeys, key); }

std::optional<uint64_t> whole_number(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  if (value->is_number_integer() && value->get<int64_t>() >= 0) return static_cast<uint64_t>(value->get<int64_t>());
  return std::nullopt;
}

std::optional<uint64_t> whole_member(const Json& object, std::string_view key) {
  return whole_number(member(object, key));
}

StarDeltas compute_star_sync_deltas(const Json& shop, const SyncCursor& cursor) {
  const uint64_t stars = whole_member(shop, "stars").value_or(0);
  const uint64_t lifetime = std::max(stars, whole_member(shop, "lifetimeStars").value_or(stars));
  const uint64_t keystrokes = whole_member(shop, "lifetimeKeystrokes").value_or(0);
  const uint64_t spent = lifetime - stars;
  const auto floor_sub = [](uint64_t a, uint64_t b) { return a > b ? a - b : 0; };
  return {floor_sub(lifetime, cursor.last_lifetime_stars), floor_sub(spent, cursor.last_spent_stars),
          floor_sub(keystrokes, cursor.last_lifetime_keystrokes)};
}

std::string make_sync_nonce(std::string_view device_hash, uint64_t now_ms) {
  return "d-" + std::string(device_hash.substr(0, 8)) + "-" + std::to_string(now_ms);
}

Json strip_device_local_settings(const Json& settings) {
  Json out = Json::object();
  if (!settings.is_object()) return out;
  for (const auto& [key, value] : settings.items())
    if (!is_device_local_key(key) && !is_appearance_key(key)) out[key] = value;
  return out;
}

std::optional<Json> appearance_subset(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  Json out = Json::object();
  for (const auto& [key, item] : value.items())
    if (is_appearance_key(key)) out[key] = item;
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<Json> extract_appearance_settings(const Json& backup) {
  if (const Json* shop = member(backup, "shop"))
    if (const Json* appearance = member(*shop, "appearance"))
      if (auto subset = appearance_subset(*appearance)) return subset;
  if (const Json* settings = member(backup, "settings")) return appearance_subset(*settings);
  return std::nullopt;
}

void detect_cloud_cosmetics(CloudProgress& cloud, const Json& backup) {
  const Json* shop = member(backup, "shop");
  std::optional<uint64_t> cosmetics_at = whole_member(backup, "cosmetics_updated_at");
  if (!cosmetics_at && shop) cosmetics_at = whole_member(*shop, "updatedAt");
  bool has_cosmetics = false;
  const Json* flag = member(backup, "has_cosmetics");
  if (flag && flag->is_boolean()) {
    has_cosmetics = flag->get<bool>();
  } else if (shop && shop->is_object()) {
    has_cosmetics = cosmetics_at.has_value();
    if (!has_cosmetics) {
      const Json* appearance = member(*shop, "appearance");
      has_cosmetics = appearance && appearance->is_object() && !appearance->empty();
      for (std::string_view key : kCosmeticKeys) {
        if (has_cosmetics) break;
        if (const Json* value = member(*shop, key)) has_cosmetics = shows_cosmetics(*value);
      }
    }
  }
  if (!has_cosmetics) cosmetics_at.reset();

  std::optional<uint64_t> settings_at = whole_member(backup, "settings_updated_at");
  bool has_settings = false;
  const Json* settings_flag = member(backup, "has_settings");
  if (settings_flag && settings_flag->is_boolean()) {
    has_settings = settings_flag->get<bool>();
  } else if (const Json* settings = member(backup, "settings"); settings && settings->is_object()) {
    has_settings = !settings->empty();
  }
  if (!has_settings) settings_at.reset();

  cloud.has_cosmetics = has_cosmetics;
  cloud.cosmetics_updated_at = cosmetics_at.value_or(0);
  cloud.has_settings = has_settings;
  cloud.settings_updated_at = settings_at.value_or(0);
}

std::optional<SettingsMerge> merge_pulled_settings(const std::optional<Json>& local, const Json& pulled, uint64_t t) {
  if (!pulled.is_object()) return std::nullopt;
  SettingsMerge result{local && local->is_object() ? *local : Json::object(), Json::object()};
  for (const auto& [key, value] : pulled.items()) {
    if (!is_appearance_key(key)) continue;
    result.merged[key] = value;
    result.applied[key] = value;
  }
  if (result.applied.empty()) return std::nullopt;
  stamp(result, t);
  return result;
}

std::optional<SettingsMerge> apply_pulled_settings(const std::optional<Json>& local, const Json& pulled, uint64_t t) {
  if (!pulled.is_object() || pulled.empty()) return std::nullopt;
  SettingsMerge result{local && local->is_object() ? *local : Json::object(), Json::object()};
  const auto is_true = [](const Json& object, std::string_view key) {
    const Json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
  };
  const bool pulled_migrated = is_true(pulled, "shelfTopEdgeRevealV2Migrated");
  const bool local_migrated = is_true(result.merged, "shelfTopEdgeRevealV2Migrated");
  const Json* local_reveal = member(result.merged, "shelfTopEdgeReveal");
  const bool keep_reveal =
      local_reveal && local_reveal->is_boolean() ? (local_migrated || local_reveal->get<bool>()) : true;
  for (const auto& [key, value] : pulled.items()) {
    if (is_device_local_key(key) || is_appearance_key(key)) continue;
    if (key == "shelfTopEdgeReveal" && value.is_boolean() && !value.get<bool>() && !pulled_migrated && keep_reveal)
      continue;
    result.merged[key] = value;
    result.applied[key] = value;
  }
  if (result.applied.empty()) return std::nullopt;
  if (pulled.contains("offWorkTime") && !pulled.contains("offWorkTimes")) {
    result.merged.erase("offWorkTimes");
    result.merged.erase("offWorkFiredMap");
    const Json& time = pulled.at("offWorkTime");
    if (time.is_string()) {
      result.applied["offWorkTimes"] = Json::array({time});
      result.applied["offWorkFiredMap"] = Json::object();
    } else {
      result.applied.erase("offWorkTimes");
      result.applied.erase("offWorkFiredMap");
    }
  }
  stamp(result, t);
  return result;
}

uint64_t pull_settings_stamp(const std::optional<Json>& local, const CloudProgress& cloud, uint64_t now_ms) {
  uint64_t base = 1;
  if (local)
    if (auto at = whole_member(*local, "updatedAt")) base = *at == UINT64_MAX ? UINT64_MAX : *at + 1;
  return std::max({base, cloud.cosmetics_updated_at, cloud.settings_updated_at, now_ms});
}

}  // namespace pawvella::sync
