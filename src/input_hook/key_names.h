// Key naming: W3C code values from evdev key codes and from Windows virtual keys with scan codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pawvella {

// Flags of a Windows keyboard report.
inline constexpr uint16_t kKeyFlagBreak = 0x01;
inline constexpr uint16_t kKeyFlagE0 = 0x02;
inline constexpr uint16_t kKeyFlagE1 = 0x04;

// The name of a key by virtual key, scan code and flags; none for the Pause key and unnamed keys.
std::optional<std::string_view> key_code_name(uint16_t virtual_key, uint16_t scan_code, uint16_t flags);

// The name of a Linux input key code (the X keycode minus 8); none for keys without a name.
std::optional<std::string_view> evdev_key_name(uint32_t code);

// The inverse of the virtual-key part of the naming; none for codes outside that table.
std::optional<uint16_t> key_code_to_virtual_key(std::string_view code);

// The Linux input key code of a name that evdev_key_name gives.
std::optional<uint32_t> key_code_to_evdev(std::string_view code);

// One of the 34 keys typed with the left hand (reported as side "R" in privacy mode).
bool is_left_hand_key(std::string_view code);

}  // namespace pawvella
