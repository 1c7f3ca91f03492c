// Hotkey matching on the raw key stream, and the command that replaces the bindings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input_hook/hotkeys.h"
#include "input_hook/input_hook_state.h"

namespace pawvella {

// The physical modifier keys held at one moment.
struct ModifierKeys {
  bool left_ctrl = false, right_ctrl = false, left_alt = false, right_alt = false, shift = false;
  bool left_win = false, right_win = false;
};

struct HotkeyModifiers {
  bool ctrl = false, win = false, alt = false, shift = false;
  bool operator==(const HotkeyModifiers&) const = default;
};

// Left Control with right Alt and neither right Control nor left Alt (AltGr) counts as neither.
HotkeyModifiers hotkey_modifiers(const ModifierKeys& keys);

// The modifier keys as the raw stream left them, in stream order: a fast chord is already released
// when its reports are read, so the keys are never asked of the server at that point.
class ModifierTracker {
 public:
  // Every raw key report, with its Linux input code.
  void note(uint32_t code, bool press);
  ModifierKeys keys() const;

 private:
  uint16_t held_ = 0;
};

// The bindings for a page's map: a missing action gets its default, an empty text none, an invalid
// text its default; ids that are not actions are ignored.
std::vector<HotkeyBinding> build_hotkey_bindings(const std::map<std::string, std::string>& hotkeys);

// Replaces the table under the hotkey lock.
void set_global_hotkeys(InputHookState& state, bool enabled, const std::map<std::string, std::string>& hotkeys);

// The action of the first binding that fits; none while the lock is busy, hotkeys are off or Win is held.
std::optional<std::string> match_hotkey(InputHookState& state, std::string_view code, const HotkeyModifiers& mods);

}  // namespace pawvella
