// The pet page's summary of its settings and live state, from which the native menus are built.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "commands/arg_json.h"

namespace pawvella {

// Fields in the order they are written back and taken from the array form; the initial values are
// the defaults that fill what the page leaves out.
struct MenuStateSnapshot {
  std::string skin = "liquid_black";
  double pet_scale = 1.0;
  std::string mode = "idle";
  std::string pomo_phase = "idle";
  bool pomo_paused = false;
  uint32_t focus_remaining_sec = 0;
  uint32_t pomo_focus_min = 25;
  bool key_sound_enabled = true;
  bool mouse_sound_enabled = true;
  bool pomo_sound_enabled = true;
  uint64_t stars = 0;
  std::string gamepad_mode = "auto";
  bool gamepad_active = false;
  bool gamepad_connected = false;
  bool showcase_mode = false;
  std::string tablet_mode = "auto";
  bool tablet_active = false;
  std::string snow_mode = "off";
  bool snow_active = false;
  bool cursor_skin_enabled = false;
  std::string cursor_skin_label;
  bool fishing_idle_mode = false;
  uint64_t today_keystrokes = 0;
  uint32_t file_shelf_count = 0;
  bool file_shelf_enabled = true;
  bool file_recycle_enabled = true;

  bool operator==(const MenuStateSnapshot&) const = default;
};

inline constexpr size_t kMenuStateSnapshotFields = 26;

// Reads the record from its object or array form. `document` supplies the keys an object held twice.
// On failure the detail ("duplicate field `mode`", "invalid length 27, expected fewer elements
// in array", or a type or value detail).
ReadResult<MenuStateSnapshot> read_menu_state_snapshot(const ArgJson& value, const ArgsDocument& document);

// Reads a whole JSON text holding only the record (for stored or test texts).
ReadResult<MenuStateSnapshot> read_menu_state_snapshot_text(std::string_view text);

// The record as a JSON object with its 26 keys in field order.
nlohmann::ordered_json write_menu_state_snapshot(const MenuStateSnapshot& snapshot);

}  // namespace pawvella
