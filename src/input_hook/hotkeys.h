// Global hotkeys: the action table with its default combinations and the combination grammar.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pawvella {

struct HotkeyParts {
  std::string trigger;  // key code such as "KeyS"
  bool mod = false;
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool operator==(const HotkeyParts&) const = default;
};

struct HotkeyBinding {
  std::string action;
  HotkeyParts combo;
  bool operator==(const HotkeyBinding&) const = default;
};

struct HotkeyActionDef {
  std::string_view id;
  std::string_view default_combo;
};

// The 13 actions in matching order (the first binding that fits wins).
const std::array<HotkeyActionDef, 13>& hotkey_action_defs();

// "Mod+Alt+KeyS" and the like; none when the text is empty or invalid.
std::optional<HotkeyParts> parse_hotkey_combo(std::string_view text);

// The table built from the defaults, in action order; a default that does not parse is skipped.
std::vector<HotkeyBinding> default_hotkey_bindings();

}  // namespace pawvella
