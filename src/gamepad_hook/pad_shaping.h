// What the three gamepad paths share: the button vocabulary, the families, numbered-button names,
// stick and trigger shaping, the axis rule, and the diff engine over whole-pad snapshots.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamepad_hook/gamepad_event.h"

namespace pawvella {

using PadTime = std::chrono::steady_clock::time_point;

struct PadButton {
  std::string_view name;
  std::string_view side;
  uint16_t mask;
};

// The sixteen buttons in table order (bit i is entry i).
const std::array<PadButton, 16>& pad_buttons();
std::optional<int> pad_button_bit(std::string_view name);

enum PadBit : int {
  kSouth = 0, kEast, kWest, kNorth, kDPadUp, kDPadDown, kDPadLeft, kDPadRight,
  kLB, kRB, kLT, kRT, kL3, kR3, kStart, kSelect,
};

std::string classify_pad_family(std::optional<uint16_t> vendor, std::string_view name);
std::string normalize_layout(std::string_view layout);
// Buttons counted from 1; none for 0.
std::optional<PadButton> gamepad_button_name(uint16_t number, std::string_view family);
// The fallback list by (code mod 12).
PadButton fallback_button(uint32_t code);

float shape_trigger(float value);
// Raw sticks and trigger values to the six shaped values.
PadAxes shape_pad_axes(float lx, float ly, float rx, float ry, float lt, float rt);

// A trigger that is a button: its value jumps to 1 (unless it is already pressed further) or 0.
// Answers whether its pressed state changed.
bool press_trigger_button(bool down, float& value, bool& pressed);
enum class TriggerEdge { kNone, kDown, kUp };
// Shapes and stores the value; the press or release that the hysteresis makes due.
TriggerEdge update_analog_trigger(float value, float& stored, bool& pressed);

// Changed under the axis rule: a value back at exactly 0, or one moved by 0.025 or more.
bool axes_changed(const PadAxes& shaped, const PadAxes& sent);
bool axes_returned_to_zero(const PadAxes& shaped, const PadAxes& sent);
inline constexpr std::chrono::milliseconds kAxisGap{14};

GamepadEvent button_event(bool down, const PadButton& button, std::string_view layout, bool privacy);
GamepadEvent axis_event(const PadAxes& axes, std::string_view layout);

struct PadSnapshot {
  std::string layout = "xbox";
  float lx = 0, ly = 0, rx = 0, ry = 0;
  float lt = 0, rt = 0;
  uint16_t buttons = 0;
  bool analog_triggers = false;
};

struct PadEmitState {
  std::optional<PadTime> last_axis_time;
  float lx = 0, ly = 0, rx = 0, ry = 0;
  float lt = 0, rt = 0;
  PadAxes sent{};
  bool lt_pressed = false, rt_pressed = false;
  uint16_t prev_buttons = 0;
  uint16_t held = 0;
  bool has_baseline = false;
  bool axes_active = false;
};

std::vector<GamepadEvent> diff_pad_snapshot(PadEmitState& state, const PadSnapshot& snapshot, bool privacy, bool emit,
                                            bool baseline, PadTime now);
std::vector<GamepadEvent> release_pad_state(PadEmitState& state, std::string_view layout, bool privacy);
bool pad_snapshot_changed(const PadEmitState& state, const PadSnapshot& snapshot);

}  // namespace pawvella
