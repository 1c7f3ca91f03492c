// The native menus as plain data: the tray menu, the pet context menu, their label builders and the
// built-in skin table the menu handler shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/menu_state_snapshot.h"

namespace pawvella {

struct MenuEntry {
  enum class Kind : uint8_t { kItem, kSeparator, kSubmenu };
  Kind kind = Kind::kItem;
  std::string id;    // items only
  std::string text;  // items and submenus
  bool enabled = true;
  std::vector<MenuEntry> children;  // submenus only

  static MenuEntry item(std::string id, std::string text, bool enabled = true);
  static MenuEntry separator();
  static MenuEntry submenu(std::string text, std::vector<MenuEntry> children);
  bool operator==(const MenuEntry&) const = default;
};

struct BuiltinSkin {
  std::string_view id;    // "skin_liquid_black"
  std::string_view key;   // "liquid_black"
  std::string_view name;  // "液态黑猫"
  uint8_t group;          // 1..4
};
extern const std::array<BuiltinSkin, 14> kBuiltinSkins;
// The skin key of a built-in skin's menu id, or none.
std::optional<std::string_view> builtin_skin_key(std::string_view id);

struct CustomSkinEntry {
  std::string id;  // "custom:" + package id
  std::string name;
};

// Label builders.
std::string shop_menu_label(uint64_t stars);
std::string pomodoro_menu_label(const MenuStateSnapshot& s, bool with_countdown);
std::string file_shelf_menu_label(uint32_t count);
// p of a scale: clamped to 0.3..2.0, times 100, half away from zero; none for a non-finite scale.
std::optional<int> scale_percent(double pet_scale);
std::string scale_menu_label(double pet_scale);
std::string cursor_skin_menu_label(bool enabled, std::string_view label);
std::string snow_menu_label(std::string_view mode, bool active);
std::string check_mark_label(std::string_view text, bool on);
std::string scale_item_label(std::string_view text, int percent, double pet_scale);
bool pomo_phase_running(std::string_view phase);
bool any_sound_on(const MenuStateSnapshot& s);

MenuEntry build_scale_submenu(double pet_scale);
MenuEntry build_sound_submenu(bool key, bool mouse, bool pomo);

// Everything the tray menu shows besides the snapshot, read from the shared states in this order:
// updater, window control, input. The fall-backs are those of states not registered.
struct TrayInputs {
  MenuStateSnapshot snapshot;
  std::optional<std::string> update_label;  // the whole update item text, when an update is known
  bool docked = false;
  bool always_on_top = true;
  bool lock_click_through = false;
  bool game_safe = true;
  bool stream_capture = false;
  bool input_registered = false;
  bool privacy = false;
  bool elevated_window_detected = false;
  bool elevated = false;
  bool autostart_enabled = false;
  bool autostart_supported = false;
};

std::vector<MenuEntry> build_tray_menu(const TrayInputs& in);
std::string tray_tooltip(bool elevated, bool input_registered, bool elevated_window_detected);

// The pet context menu; `custom_skins` is none when the custom skin store is not registered.
std::vector<MenuEntry> build_pet_context_menu(const MenuStateSnapshot& s, bool docked,
                                              const std::optional<std::vector<CustomSkinEntry>>& custom_skins);

}  // namespace pawvella
