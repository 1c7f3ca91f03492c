/*
 * Turns raw pad readings into events in two ways: small helpers that shape values and detect
 * edges, and a diff engine that compares whole snapshots with a PadEmitState. diff_pad_snapshot()
 * adopts or compares a snapshot, then reports trigger edges, button edges and at most one axis
 * event. The state keeps what was last seen (prev_buttons), what was announced as down (held) and
 * which axes the receiver is taken to have (sent). release_pad_state() uses these to undo what was
 * announced and must see the state before it is reset.
 */
#include "gamepad_hook/pad_shaping.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace pawvella {
namespace {

// Measured on the stick's distance from the centre, not on each axis, so a diagonal is treated
// like a straight push.
constexpr float kStickDeadZone = 0.13f;
constexpr float kTriggerDeadZone = 0.04f;
// The gap between the press and release limits keeps a trigger resting near one limit from sending
// a stream of edges.
constexpr float kTriggerPress = 0.35f;
constexpr float kTriggerRelease = 0.2f;
constexpr long kAxisStepThousandths = 25;

// clang-format off
constexpr std::array<PadButton, 16> kButtons{{
    {"South", "R", 0x0001}, {"East", "R", 0x0002}, {"West", "R", 0x0004}, {"North", "R", 0x0008},
    {"DPadUp", "L", 0x0010}, {"DPadDown", "L", 0x0020}, {"DPadLeft", "L", 0x0040}, {"DPadRight", "L", 0x0080},
    {"LB", "L", 0x0100}, {"RB", "R", 0x0200}, {"LT", "L", 0x0400}, {"RT", "R", 0x0800},
    {"L3", "L", 0x1000}, {"R3", "R", 0x2000}, {"Start", "R", 0x4000}, {"Select", "L", 0x8000}}};

// Indexed by button number minus one: number 1 is West here but South in the next two tables.
// Entries are positions in kButtons.
constexpr std::array<int, 14> kPlayStationNumbers{kWest, kSouth, kEast, kNorth, kLB, kRB, kLT, kRT, kSelect, kStart, kL3, kR3, kStart, kStart};
constexpr std::array<int, 14> kSwitchNumbers{kSouth, kEast, kWest, kNorth, kLB, kRB, kLT, kRT, kSelect, kStart, kL3, kR3, kStart, kStart};
constexpr std::array<int, 12> kXboxNumbers{kSouth, kEast, kWest, kNorth, kLB, kRB, kSelect, kStart, kL3, kR3, kLT, kRT};
// Its length must match the modulus in fallback_button().
constexpr std::array<int, 12> kFallback{kSouth, kEast, kWest, kNorth, kLB, kRB, kSelect, kStart, kL3, kR3, kDPadUp, kDPadDown};
// clang-format on

float round3(float v) { return float(std::round(double(v) * 1000.0) / 1000.0); }
// Comparing whole thousandths keeps float error out of the step test: 0.125 against 0.1 is exactly
// 25, while the float difference falls just short of 0.025.
long thousandths(float v) { return std::lround(double(v) * 1000.0); }

bool contains(const std::string& haystack, std::string_view needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

const std::array<PadButton, 16>& pad_buttons() { return kButtons; }

// Exact, case-sensitive match; an unknown name gives nullopt.
std::optional<int> pad_button_bit(std::string_view name) {
  for (size_t i = 0; i < kButtons.size(); ++i)
    if (kButtons[i].name == name) return int(i);
  return std::nullopt;
}

// A known vendor id settles the family; otherwise the name decides, including when the id is
// merely unfamiliar. PlayStation words are tried first, so a name with words of both families is
// "playstation".
std::string classify_pad_family(std::optional<uint16_t> vendor, std::string_view name) {
  if (vendor == 0x054C) return "playstation";
  if (vendor == 0x057E) return "switch";
  std::string lower(name);
  // Lowers ASCII letters only, so the result does not depend on the locale.
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (std::string_view word : {"dualsense", "dualshock", "playstation", "sony", "ps4", "ps5"})
    if (contains(lower, word)) return "playstation";
  for (std::string_view word : {"nintendo", "switch", "joy-con", "pro controller"})
    if (contains(lower, word)) return "switch";
  return "xbox";
}

// Any other text, the empty string included, becomes "xbox".
std::string normalize_layout(std::string_view layout) {
  if (layout == "switch" || layout == "playstation") return std::string(layout);
  return "xbox";
}

PadButton fallback_button(uint32_t code) { return kButtons[kFallback[code % 12]]; }

std::optional<PadButton> gamepad_button_name(uint16_t number, std::string_view family) {
  // Without this, 0 would wrap to a huge index, miss the tables and come out of the fallback as
  // South.
  if (number == 0) return std::nullopt;
  const size_t index = number - 1;
  if (family == "playstation" && index < kPlayStationNumbers.size()) return kButtons[kPlayStationNumbers[index]];
  if (family == "switch" && index < kSwitchNumbers.size()) return kButtons[kSwitchNumbers[index]];
  if (family != "playstation" && family != "switch" && index < kXboxNumbers.size()) return kButtons[kXboxNumbers[index]];
  // Reached when the number is past the family's table. The fallback takes the number itself, not
  // the index: 13 on an Xbox pad gives 13 mod 12 = 1, East.
  return fallback_button(number);
}

// Infinity and NaN both give 0, not full pull. Values from 0.04 up are kept without rescaling.
float shape_trigger(float value) {
  if (!std::isfinite(value)) return 0;
  value = std::clamp(value, 0.0f, 1.0f);
  return value < kTriggerDeadZone ? 0 : round3(value);
}

PadAxes shape_pad_axes(float lx, float ly, float rx, float ry, float lt, float rt) {
  auto stick = [](float x, float y, float& ox, float& oy) {
    const float m = std::sqrt(x * x + y * y);
    // Also catches a length of zero, which would otherwise be a divisor below.
    if (!std::isfinite(m) || m <= kStickDeadZone) {
      ox = oy = 0;
      return;
    }
    // Stretches the range past the dead zone to 0..1, so output rises from 0 without a jump: x =
    // 0.565 alone gives (0.565 - 0.13) / 0.87 = 0.5. Capping the length at 1 turns the corner (1,
    // 1) into about (0.707, 0.707).
    const float s = std::clamp((std::min(m, 1.0f) - kStickDeadZone) / (1 - kStickDeadZone), 0.0f, 1.0f);
    ox = round3(std::clamp(x * s / m, -1.0f, 1.0f));
    oy = round3(std::clamp(y * s / m, -1.0f, 1.0f));
  };
  PadAxes out{};
  stick(lx, ly, out[0], out[1]);
  stick(rx, ry, out[2], out[3]);
  out[4] = shape_trigger(lt);
  out[5] = shape_trigger(rt);
  return out;
}

// Readings of 0.30, 0.36, 0.25 and 0.20 give none, down, none, up; exactly 0.2 already releases.
// The value is stored even when there is no edge.
TriggerEdge update_analog_trigger(float value, float& stored, bool& pressed) {
  stored = shape_trigger(value);
  if (stored >= kTriggerPress && !pressed) {
    pressed = true;
    return TriggerEdge::kDown;
  }
  if (pressed && !(stored > kTriggerRelease)) {
    pressed = false;
    return TriggerEdge::kUp;
  }
  return TriggerEdge::kNone;
}

// Exact comparison works because the dead zones produce a true 0.
bool axes_returned_to_zero(const PadAxes& shaped, const PadAxes& sent) {
  for (size_t i = 0; i < shaped.size(); ++i)
    if (shaped[i] == 0 && sent[i] != 0) return true;
  return false;
}

// Compares with the last values sent, not the last read, so slow movement adds up: from 0.100, a
// step to 0.110 is ignored and 0.125 counts.
bool axes_changed(const PadAxes& shaped, const PadAxes& sent) {
  if (axes_returned_to_zero(shaped, sent)) return true;
  for (size_t i = 0; i < shaped.size(); ++i)
    if (std::labs(thousandths(shaped[i]) - thousandths(sent[i])) >= kAxisStepThousandths) return true;
  return false;
}

// Privacy leaves out the button's name; side and layout are still sent.
GamepadEvent button_event(bool down, const PadButton& button, std::string_view layout, bool privacy) {
  GamepadEvent event;
  event.kind = down ? "button_down" : "button_up";
  if (!privacy) event.button = std::string(button.name);
  event.side = std::string(button.side);
  event.layout = std::string(layout);
  return event;
}

GamepadEvent axis_event(const PadAxes& axes, std::string_view layout) {
  GamepadEvent event;
  event.kind = "axis";
  event.axes = axes;
  event.layout = std::string(layout);
  return event;
}

// A press keeps an analog value of 0.35 or more and raises a smaller one to 1. The value is
// updated even if the pressed flag already agrees and false is returned.
bool press_trigger_button(bool down, float& value, bool& pressed) {
  if (down && value < kTriggerPress) value = 1;
  if (!down) value = 0;
  if (pressed == down) return false;
  pressed = down;
  return true;
}

namespace {

// Changes held only on a real edge, so it stays in step with the events added to out.
void press_digital_trigger(int bit, bool down, PadEmitState& state, std::vector<GamepadEvent>& out,
                           std::string_view layout, bool privacy) {
  float& value = bit == kLT ? state.lt : state.rt;
  bool& pressed = bit == kLT ? state.lt_pressed : state.rt_pressed;
  if (!press_trigger_button(down, value, pressed)) return;
  const uint16_t mask = kButtons[bit].mask;
  state.held = down ? uint16_t(state.held | mask) : uint16_t(state.held & ~mask);
  out.push_back(button_event(down, kButtons[bit], layout, privacy));
}

PadAxes shaped_values(const PadEmitState& state) {
  return shape_pad_axes(state.lx, state.ly, state.rx, state.ry, state.lt, state.rt);
}

}  // namespace

std::vector<GamepadEvent> diff_pad_snapshot(PadEmitState& state, const PadSnapshot& snap, bool privacy, bool emit,
                                            bool baseline, PadTime now) {
  // With output off, the receiver gets releases for what it was told, and the state starts over.
  if (!emit) return release_pad_state(state, snap.layout, privacy);
  std::vector<GamepadEvent> out;
  // The first snapshot is adopted in silence. held stays 0, so ordinary buttons already down send
  // neither press nor release for that hold. With baseline false, the snapshot is instead compared
  // with the empty state and its buttons are announced.
  if (baseline && !state.has_baseline) {
    state.prev_buttons = snap.buttons;
    state.held = 0;
    state.axes_active = false;
    state.lx = snap.lx, state.ly = snap.ly, state.rx = snap.rx, state.ry = snap.ry;
    if (snap.analog_triggers) {
      state.lt_pressed = state.rt_pressed = false;
      update_analog_trigger(snap.lt, state.lt, state.lt_pressed);
      update_analog_trigger(snap.rt, state.rt, state.rt_pressed);
    } else {
      auto adopt = [&](float& value, bool& pressed, int bit) {
        pressed = (snap.buttons & kButtons[bit].mask) != 0;
        value = pressed ? (value < kTriggerPress ? 1.0f : value) : 0.0f;
      };
      adopt(state.lt, state.lt_pressed, kLT);
      adopt(state.rt, state.rt_pressed, kRT);
    }
    // Counts the starting position as sent, so a stick that is off centre stays quiet until it
    // moves.
    state.sent = shaped_values(state);
    state.has_baseline = true;
    return out;
  }
  // Set here too, so a later call that asks for a baseline does not swallow changes.
  state.has_baseline = true;
  // Analog triggers are judged by value alone. The button loop below skips their bits, or one pull
  // could be announced twice.
  if (snap.analog_triggers) {
    const std::pair<float, int> triggers[] = {{snap.lt, kLT}, {snap.rt, kRT}};
    for (const auto& [value, bit] : triggers) {
      float& stored = bit == kLT ? state.lt : state.rt;
      bool& pressed = bit == kLT ? state.lt_pressed : state.rt_pressed;
      const TriggerEdge edge = update_analog_trigger(value, stored, pressed);
      if (edge == TriggerEdge::kNone) continue;
      if (edge == TriggerEdge::kDown)
        state.held |= kButtons[bit].mask;
      else
        state.held &= uint16_t(~kButtons[bit].mask);
      out.push_back(button_event(edge == TriggerEdge::kDown, kButtons[bit], snap.layout, privacy));
    }
  }
  for (size_t i = 0; i < kButtons.size(); ++i) {
    const uint16_t mask = kButtons[i].mask;
    const bool now_down = snap.buttons & mask, was_down = state.prev_buttons & mask;
    if (now_down == was_down) continue;
    if (int(i) == kLT || int(i) == kRT) {
      if (!snap.analog_triggers) press_digital_trigger(int(i), now_down, state, out, snap.layout, privacy);
      continue;
    }
    if (now_down) {
      state.held |= mask;
    } else {
      if (!(state.held & mask)) continue;  // pressed before the baseline: never announced
      state.held &= uint16_t(~mask);
    }
    out.push_back(button_event(now_down, kButtons[i], snap.layout, privacy));
  }
  state.prev_buttons = snap.buttons;
  state.lx = snap.lx, state.ly = snap.ly, state.rx = snap.rx, state.ry = snap.ry;
  const PadAxes values = shaped_values(state);
  if (axes_changed(values, state.sent)) {
    // When the gap blocks sending, sent stays as it was, so the difference is still there for the
    // next snapshot to send.
    const bool allowed = !state.last_axis_time || now - *state.last_axis_time >= kAxisGap ||
                         axes_returned_to_zero(values, state.sent);
    if (allowed) {
      state.sent = values;
      state.last_axis_time = now;
      // Remembers whether the receiver was left with a value other than zero, which decides if
      // release_pad_state() must send zeros.
      state.axes_active = std::any_of(values.begin(), values.end(), [](float v) { return v != 0; });
      out.push_back(axis_event(values, snap.layout));
    }
  }
  return out;
}

// Ends only what was announced: a button up for each held bit and one all-zero axis event if
// needed. Resetting the state also clears has_baseline, so the next snapshot can be adopted
// afresh.
std::vector<GamepadEvent> release_pad_state(PadEmitState& state, std::string_view layout, bool privacy) {
  std::vector<GamepadEvent> out;
  for (const PadButton& button : kButtons)
    if (state.held & button.mask) out.push_back(button_event(false, button, layout, privacy));
  if (state.axes_active) out.push_back(axis_event(PadAxes{}, layout));
  state = PadEmitState{};
  return out;
}

// Tests without changing the state or applying the axis gap, so it can be true when the diff would
// still hold the axes back. Before a baseline there is nothing to compare with, hence false.
bool pad_snapshot_changed(const PadEmitState& state, const PadSnapshot& snap) {
  if (!state.has_baseline) return false;
  if (snap.buttons != state.prev_buttons) return true;
  // A digital trigger has no reading of its own to shape, so the stored value stands in; its
  // movement shows in the buttons compared above.
  const float lt = snap.analog_triggers ? shape_trigger(snap.lt) : state.lt;
  const float rt = snap.analog_triggers ? shape_trigger(snap.rt) : state.rt;
  return axes_changed(shape_pad_axes(snap.lx, snap.ly, snap.rx, snap.ry, lt, rt), state.sent);
}

}  // namespace pawvella
