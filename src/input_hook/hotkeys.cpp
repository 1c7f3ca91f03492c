#include "input_hook/hotkeys.h"

#include <algorithm>
#include <cctype>

namespace pawvella {
namespace {

// clang-format off
constexpr std::array<HotkeyActionDef, 13> kActions{{
    {"toggleSettings", "Mod+Alt+KeyS"},   {"alwaysOnTop", "Mod+Alt+KeyT"},
    {"lockClickThrough", "Mod+Alt+KeyL"}, {"privacyMode", "Mod+Alt+KeyP"},
    {"showKeyChips", "Mod+Alt+KeyK"},     {"muteSound", "Mod+Alt+KeyM"},
    {"doNotDisturb", "Mod+Alt+KeyD"},     {"toggleFishing", "Mod+Alt+KeyF"},
    {"toggleRestaurant", "Mod+Alt+KeyR"}, {"toggleRhythm", "Mod+Alt+KeyB"},
    {"toggleNotes", "Mod+Alt+KeyN"},      {"toggleRecap", "Mod+Alt+KeyJ"},
    {"toggleFileShelf", "Mod+Alt+KeyG"},
}};

constexpr std::array<std::string_view, 16> kNamedKeys{
    "Space", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote", "Comma", "Period",
    "Slash", "Backquote", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"};
// clang-format on

std::string_view trim(std::string_view text) {
  const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool is_trigger(std::string_view part) {
  if (part.size() == 4 && part.starts_with("Key")) return part[3] >= 'A' && part[3] <= 'Z';
  if (part.size() == 6 && part.starts_with("Digit")) return part[5] >= '0' && part[5] <= '9';
  if (part.size() >= 2 && part.size() <= 3 && part.front() == 'F') {
    const std::string_view digits = part.substr(1);
    if (digits.front() == '0') return false;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 12;
  }
  return std::find(kNamedKeys.begin(), kNamedKeys.end(), part) != kNamedKeys.end();
}

}  // namespace

const std::array<HotkeyActionDef, 13>& hotkey_action_defs() { return kActions; }

std::optional<HotkeyParts> parse_hotkey_combo(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  HotkeyParts parts;
  bool has_trigger = false;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t plus = text.find('+', start);
    const std::string_view raw = text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    const std::string_view part = trim(raw);
    if (!part.empty()) {
      const std::string word = lower(part);
      if (word == "mod" || word == "cmd" || word == "meta" || word == "command" || word == "cmdorctrl") {
        parts.mod = true;
      } else if (word == "ctrl" || word == "control") {
        parts.ctrl = true;
      } else if (word == "alt" || word == "opt" || word == "option") {
        parts.alt = true;
      } else if (word == "shift") {
        parts.shift = true;
      } else if (!has_trigger && is_trigger(part)) {
        parts.trigger = std::string(part);
        has_trigger = true;
      } else {
        return std::nullopt;
      }
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!has_trigger || !(parts.mod || parts.ctrl || parts.alt)) return std::nullopt;
  return parts;
}

std::vector<HotkeyBinding> default_hotkey_bindings() {
  std::vector<HotkeyBinding> bindings;
  bindings.reserve(kActions.size());
  for (const HotkeyActionDef& action : kActions) {
    if (auto parts = parse_hotkey_combo(action.default_combo))
      bindings.push_back({std::string(action.id), std::move(*parts)});
  }
  return bindings;
}

}  // namespace pawvella
