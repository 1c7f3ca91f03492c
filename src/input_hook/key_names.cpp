#include "input_hook/key_names.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pawvella {
namespace {

// clang-format off
// Set-1 scan codes without the E0 prefix, 0x00 to 0x58; empty where a code has no name.
constexpr std::array<std::string_view, 0x59> kSet1{
    "", "Escape", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Digit0",
    "Minus", "Equal", "Backspace", "Tab",
    "KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP", "BracketLeft", "BracketRight",
    "Enter", "ControlLeft",
    "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL", "Semicolon", "Quote", "Backquote",
    "ShiftLeft", "Backslash",
    "KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "Comma", "Period", "Slash", "ShiftRight",
    "NumpadMultiply", "AltLeft", "Space", "CapsLock",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock", "",
    "Numpad7", "Numpad8", "Numpad9", "NumpadSubtract", "Numpad4", "Numpad5", "Numpad6", "NumpadAdd",
    "Numpad1", "Numpad2", "Numpad3", "Numpad0", "NumpadDecimal", "", "", "IntlBackslash", "F11", "F12"};

// Set-1 scan codes with the E0 prefix.
constexpr std::array<std::pair<uint8_t, std::string_view>, 16> kSet1E0{{
    {0x1C, "NumpadEnter"}, {0x1D, "ControlRight"}, {0x35, "NumpadDivide"}, {0x38, "AltRight"},
    {0x47, "Home"}, {0x48, "ArrowUp"}, {0x49, "PageUp"}, {0x4B, "ArrowLeft"}, {0x4D, "ArrowRight"},
    {0x4F, "End"}, {0x50, "ArrowDown"}, {0x51, "PageDown"}, {0x52, "Insert"}, {0x53, "Delete"},
    {0x5B, "MetaLeft"}, {0x5C, "MetaRight"}}};

// Linux input codes of the E0 keys, by their set-1 code (codes 1 to 88 equal set-1 codes).
constexpr std::array<std::pair<uint16_t, uint8_t>, 16> kEvdevE0{{
    {96, 0x1C}, {97, 0x1D}, {98, 0x35}, {100, 0x38}, {102, 0x47}, {103, 0x48}, {104, 0x49}, {105, 0x4B},
    {106, 0x4D}, {107, 0x4F}, {108, 0x50}, {109, 0x51}, {110, 0x52}, {111, 0x53}, {125, 0x5B}, {126, 0x5C}}};

// Virtual keys whose name does not depend on the E0 flag (ranges are expanded in the lookup).
constexpr std::array<std::pair<uint16_t, std::string_view>, 43> kVirtualKeys{{
    {8, "Backspace"}, {9, "Tab"}, {12, "Numpad5"}, {20, "CapsLock"}, {27, "Escape"}, {32, "Space"},
    {33, "PageUp"}, {34, "PageDown"}, {35, "End"}, {36, "Home"}, {37, "ArrowLeft"}, {38, "ArrowUp"},
    {39, "ArrowRight"}, {40, "ArrowDown"}, {45, "Insert"}, {46, "Delete"}, {91, "MetaLeft"}, {92, "MetaRight"},
    {106, "NumpadMultiply"}, {107, "NumpadAdd"}, {109, "NumpadSubtract"}, {110, "NumpadDecimal"},
    {111, "NumpadDivide"}, {144, "NumLock"}, {160, "ShiftLeft"}, {161, "ShiftRight"}, {162, "ControlLeft"},
    {163, "ControlRight"}, {164, "AltLeft"}, {165, "AltRight"}, {186, "Semicolon"}, {187, "Equal"},
    {188, "Comma"}, {189, "Minus"}, {190, "Period"}, {191, "Slash"}, {192, "Backquote"}, {223, "Backquote"},
    {219, "BracketLeft"}, {220, "Backslash"}, {221, "BracketRight"}, {222, "Quote"}, {226, "IntlBackslash"}}};

constexpr std::array<std::string_view, 34> kLeftHandKeys{
    "Escape", "Backquote", "IntlBackslash", "F1", "F2", "F3", "F4", "F5", "Digit1", "Digit2", "Digit3", "Digit4",
    "Digit5", "Tab", "KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "CapsLock", "KeyA", "KeyS", "KeyD", "KeyF", "KeyG",
    "ShiftLeft", "KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "ControlLeft", "AltLeft", "MetaLeft"};

constexpr std::array<std::string_view, 26> kLetters{
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
constexpr std::array<std::string_view, 10> kDigits{
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
constexpr std::array<std::string_view, 10> kNumpad{
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9"};
constexpr std::array<std::string_view, 12> kFunction{
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// clang-format on

std::optional<std::string_view> set1_name(uint16_t scan_code, bool e0) {
  const uint8_t s = scan_code & 0x7F;
  if (e0) {
    for (const auto& [code, name] : kSet1E0)
      if (code == s) return name;
    return std::nullopt;
  }
  if (s == 0 || s >= kSet1.size() || kSet1[s].empty()) return std::nullopt;
  return kSet1[s];
}

std::optional<std::string_view> virtual_key_name(uint16_t vk) {
  if (vk >= 48 && vk <= 57) return kDigits[vk - 48];
  if (vk >= 65 && vk <= 90) return kLetters[vk - 65];
  if (vk >= 96 && vk <= 105) return kNumpad[vk - 96];
  if (vk >= 112 && vk <= 123) return kFunction[vk - 112];
  for (const auto& [key, name] : kVirtualKeys)
    if (key == vk) return name;
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> key_code_name(uint16_t virtual_key, uint16_t scan_code, uint16_t flags) {
  const bool e0 = (flags & kKeyFlagE0) != 0;
  if ((flags & kKeyFlagE1) != 0 || virtual_key == 255) return std::nullopt;
  if (virtual_key == 0 || virtual_key == 229) return set1_name(scan_code, e0);
  if (auto name = virtual_key_name(virtual_key)) return name;
  switch (virtual_key) {
    case 13: return e0 ? "NumpadEnter" : "Enter";
    case 17: return e0 ? "ControlRight" : "ControlLeft";
    case 18: return e0 ? "AltRight" : "AltLeft";
    case 16: {
      const uint8_t s = scan_code & 0x7F;
      return (s == 0x36 || (e0 && s != 0x2A)) ? "ShiftRight" : "ShiftLeft";
    }
    default: return set1_name(scan_code, e0);
  }
}

std::optional<std::string_view> evdev_key_name(uint32_t code) {
  if (code >= 1 && code < kSet1.size()) return set1_name(static_cast<uint16_t>(code), false);
  for (const auto& [evdev, scan] : kEvdevE0)
    if (evdev == code) return set1_name(scan, true);
  return std::nullopt;
}

std::optional<uint16_t> key_code_to_virtual_key(std::string_view code) {
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Backquote") return 192;
  if (code == "Numpad5") return 101;
  for (uint16_t vk = 1; vk < 255; ++vk) {
    if (vk == 223 || vk == 12) continue;  // second names of Backquote and Numpad5
    if (auto name = virtual_key_name(vk); name && *name == code) return vk;
  }
  return std::nullopt;
}

std::optional<uint32_t> key_code_to_evdev(std::string_view code) {
  for (uint32_t evdev = 1; evdev < kSet1.size(); ++evdev)
    if (kSet1[evdev] == code) return evdev;
  for (const auto& [evdev, scan] : kEvdevE0)
    if (set1_name(scan, true) == code) return evdev;
  return std::nullopt;
}

bool is_left_hand_key(std::string_view code) {
  return std::find(kLeftHandKeys.begin(), kLeftHandKeys.end(), code) != kLeftHandKeys.end();
}

}  // namespace pawvella
