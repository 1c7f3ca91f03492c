#include "input_hook/hotkey_matcher.h"

#include <array>
#include <utility>

namespace pawvella {
namespace {

enum ModifierBit : uint16_t {
  kLeftCtrl = 1 << 0, kRightCtrl = 1 << 1, kLeftAlt = 1 << 2, kRightAlt = 1 << 3,
  kLeftShift = 1 << 4, kRightShift = 1 << 5, kLeftWin = 1 << 6, kRightWin = 1 << 7,
};

// Linux input codes of the modifier keys.
constexpr std::array<std::pair<uint32_t, uint16_t>, 8> kModifierCodes{{
    {29, kLeftCtrl}, {97, kRightCtrl}, {56, kLeftAlt}, {100, kRightAlt},
    {42, kLeftShift}, {54, kRightShift}, {125, kLeftWin}, {126, kRightWin}}};

}  // namespace

HotkeyModifiers hotkey_modifiers(const ModifierKeys& keys) {
  HotkeyModifiers mods;
  mods.alt = keys.left_alt || keys.right_alt;
  if (keys.left_ctrl) {
    mods.ctrl = keys.right_ctrl || keys.left_alt || !keys.right_alt;
    if (!mods.ctrl) mods.alt = false;
  } else {
    mods.ctrl = keys.right_ctrl;
  }
  mods.win = keys.left_win || keys.right_win;
  mods.shift = keys.shift;
  return mods;
}

void ModifierTracker::note(uint32_t code, bool press) {
  for (const auto& [modifier, bit] : kModifierCodes) {
    if (modifier != code) continue;
    held_ = press ? (held_ | bit) : (held_ & ~bit);
    return;
  }
}

ModifierKeys ModifierTracker::keys() const {
  ModifierKeys keys;
  keys.left_ctrl = held_ & kLeftCtrl;
  keys.right_ctrl = held_ & kRightCtrl;
  keys.left_alt = held_ & kLeftAlt;
  keys.right_alt = held_ & kRightAlt;
  keys.shift = held_ & (kLeftShift | kRightShift);
  keys.left_win = held_ & kLeftWin;
  keys.right_win = held_ & kRightWin;
  return keys;
}

std::vector<HotkeyBinding> build_hotkey_bindings(const std::map<std::string, std::string>& hotkeys) {
  std::vector<HotkeyBinding> bindings;
  bindings.reserve(hotkey_action_defs().size());
  for (const HotkeyActionDef& action : hotkey_action_defs()) {
    std::optional<HotkeyParts> parts;
    if (auto it = hotkeys.find(std::string(action.id)); it != hotkeys.end()) {
      if (it->second.find_first_not_of(" \t\r\n\f\v") == std::string::npos) continue;  // cleared
      parts = parse_hotkey_combo(it->second);
      if (!parts) parts = parse_hotkey_combo(action.default_combo);
    } else {
      parts = parse_hotkey_combo(action.default_combo);
    }
    if (parts) bindings.push_back({std::string(action.id), std::move(*parts)});
  }
  return bindings;
}

void set_global_hotkeys(InputHookState& state, bool enabled, const std::map<std::string, std::string>& hotkeys) {
  std::vector<HotkeyBinding> bindings = build_hotkey_bindings(hotkeys);
  std::lock_guard lock(state.hotkey_mutex);
  state.hotkeys_enabled = enabled;
  state.hotkey_bindings = std::move(bindings);
}

std::optional<std::string> match_hotkey(InputHookState& state, std::string_view code, const HotkeyModifiers& mods) {
  std::unique_lock lock(state.hotkey_mutex, std::try_to_lock);
  if (!lock.owns_lock() || !state.hotkeys_enabled || mods.win) return std::nullopt;
  for (const HotkeyBinding& binding : state.hotkey_bindings) {
    const HotkeyParts& c = binding.combo;
    const bool ctrl_fits = mods.ctrl ? (c.mod || c.ctrl) : !(c.mod || c.ctrl);
    if (c.trigger == code && c.alt == mods.alt && c.shift == mods.shift && ctrl_fits) return binding.action;
  }
  return std::nullopt;
}

}  // namespace pawvella
