#include "gamepad_hook/joystick_path.h"

#include <algorithm>

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr uint64_t kClaimMs = 600;
constexpr milliseconds kQuietBeforeDebounce{800};
constexpr milliseconds kDebounce{24};
constexpr milliseconds kActivePause{16}, kClaimedPause{220}, kIdlePause{120};
constexpr std::chrono::seconds kIdleStop{15};

// Input event codes of the kernel's standard layout.
enum : uint16_t {
  kAbsX = 0x00, kAbsY = 0x01, kAbsZ = 0x02, kAbsRx = 0x03, kAbsRy = 0x04, kAbsRz = 0x05,
  kAbsGas = 0x09, kAbsBrake = 0x0A, kAbsHat0X = 0x10, kAbsHat0Y = 0x11,
  kBtnJoystick = 0x120, kBtnJoystickLast = 0x12F, kBtnSouth = 0x130, kBtnThumbR = 0x13E,
  kBtnDPadUp = 0x220, kBtnDPadRight = 0x223,
};

std::optional<PadButton> gamepad_code_button(uint16_t code, const std::string& family) {
  const auto& b = pad_buttons();
  if (code >= kBtnJoystick && code <= kBtnJoystickLast) return gamepad_button_name(uint16_t(code - kBtnJoystick + 1), family);
  if (code >= kBtnDPadUp && code <= kBtnDPadRight) {
    static constexpr int kDPad[4] = {kDPadUp, kDPadDown, kDPadLeft, kDPadRight};
    return b[kDPad[code - kBtnDPadUp]];
  }
  if (code >= kBtnSouth && code <= kBtnThumbR) {
    // South, East, C, North, West, Z, TL, TR, TL2, TR2, Select, Start, Mode, ThumbL, ThumbR
    static constexpr int kPad[15] = {kSouth, kEast, -1, kNorth, kWest, -1, kLB, kRB, kLT, kRT,
                                     kSelect, kStart, kStart, kL3, kR3};
    const int index = kPad[code - kBtnSouth];
    return index >= 0 ? std::optional<PadButton>(b[index]) : fallback_button(code);
  }
  return fallback_button(code);
}

float unit(const JoystickAxis& a) {
  if (a.max == a.min) return 0;
  return std::clamp(float(double(a.value) - a.min) / float(double(a.max) - a.min), 0.0f, 1.0f);
}

float stick(const JoystickAxis& a, bool invert) {
  if (a.max == a.min) return 0;
  const float v = std::clamp(2 * unit(a) - 1, -1.0f, 1.0f);
  return invert ? -v : v;
}

}  // namespace

PadSnapshot joystick_snapshot(const JoystickReading& reading, const std::string& family) {
  PadSnapshot s;
  s.layout = family;
  for (uint16_t code : reading.buttons)
    if (auto button = gamepad_code_button(code, family)) s.buttons |= button->mask;
  for (const JoystickAxis& a : reading.axes) {
    switch (a.code) {
      case kAbsX: s.lx = stick(a, false); break;
      case kAbsY: s.ly = stick(a, true); break;
      case kAbsRx: s.rx = stick(a, false); break;
      case kAbsRy: s.ry = stick(a, true); break;
      case kAbsZ:
      case kAbsBrake: s.lt = shape_trigger(unit(a)), s.analog_triggers = true; break;
      case kAbsRz:
      case kAbsGas: s.rt = shape_trigger(unit(a)), s.analog_triggers = true; break;
      case kAbsHat0X:
        if (a.value < 0) s.buttons |= pad_buttons()[kDPadLeft].mask;
        if (a.value > 0) s.buttons |= pad_buttons()[kDPadRight].mask;
        break;
      case kAbsHat0Y:
        if (a.value < 0) s.buttons |= pad_buttons()[kDPadUp].mask;
        if (a.value > 0) s.buttons |= pad_buttons()[kDPadDown].mask;
        break;
      default: break;
    }
  }
  return s;
}

JoystickPath::JoystickPath(GamepadHookState& state, EventPublisher& publisher, JoystickApi& api, Clock& clock)
    : state_(state), publisher_(publisher), api_(api), clock_(clock) {}

void JoystickPath::send(const std::vector<GamepadEvent>& events) {
  for (const GamepadEvent& event : events) publisher_.emit_to("pet", kGlobalGamepadEvent, event.to_json());
}

bool JoystickPath::recent(uint64_t stamp, PadTime now) const {
  const uint64_t current = gamepad_stamp(now);
  return stamp != 0 && (current > stamp ? current - stamp : 0) < kClaimMs;
}

bool JoystickPath::step(Record& record, const PadSnapshot& snapshot, bool privacy, PadTime now, bool& active) {
  const bool muted = recent(state_.library_input_stamp.load(), now) || recent(state_.raw_input_stamp.load(), now) ||
                     (state_.library_count() > 0 && record.layout == "xbox");
  if (muted) {
    record.debounce_since.reset();
    send(diff_pad_snapshot(record.emit, snapshot, privacy, false, true, now));
    return false;
  }
  if (state_.raw_count() > 0 && record.emit.has_baseline &&
      (!record.last_emit || now - *record.last_emit >= kQuietBeforeDebounce) && pad_snapshot_changed(record.emit, snapshot)) {
    if (!record.debounce_since) {
      record.debounce_since = now;
      return true;
    }
    if (now - *record.debounce_since < kDebounce) return true;
  }
  record.debounce_since.reset();
  const auto events = diff_pad_snapshot(record.emit, snapshot, privacy, true, true, now);
  if (!events.empty()) {
    record.last_emit = now;
    active = true;
    send(events);
  }
  return false;
}

bool JoystickPath::pass(const std::atomic<bool>& stop) {
  if (stop.load()) return false;
  if (waiting_for_enable_ || !state_.enabled.load()) {
    table_.clear();
    if (previous_count_ != 0) state_.set_joystick_summary({"xbox", std::nullopt, 0});
    previous_count_ = 0;
    state_.wait_until_enabled(&stop);
    idle_since_.reset();
    first_pass_ = true;
    waiting_for_enable_ = false;
    return !stop.load();
  }
  const uint64_t generation = state_.generation.load();
  const bool privacy = state_.privacy.load();
  const uint32_t slots = std::min(api_.slot_count(), kMaxJoystickSlots);
  const PadTime now = clock_.now();
  bool active = false, pending = false;
  std::vector<uint32_t> seen;
  for (uint32_t slot = 0; slot < slots; ++slot) {
    const auto reading = api_.poll(slot);
    if (!reading) continue;
    seen.push_back(slot);
    auto it = table_.find(slot);
    if (it == table_.end()) {
      Record record;
      const auto info = api_.info(slot);
      std::string name = info ? info->name : std::string();
      name.erase(0, name.find_first_not_of(" \t"));
      name.erase(name.find_last_not_of(" \t") + 1);
      record.name = name.empty() ? "Windows Gamepad #" + std::to_string(slot + 1) : name;
      record.layout = info ? classify_pad_family(info->vendor.value_or(0) ? info->vendor : std::nullopt, record.name) : "xbox";
      it = table_.emplace(slot, std::move(record)).first;
    }
    pending |= step(it->second, joystick_snapshot(*reading, it->second.layout), privacy, now, active);
  }
  for (auto it = table_.begin(); it != table_.end();) {
    if (std::find(seen.begin(), seen.end(), it->first) != seen.end()) {
      ++it;
      continue;
    }
    send(release_pad_state(it->second.emit, it->second.layout, privacy));
    it = table_.erase(it);
  }
  if (table_.size() != previous_count_) {
    const GamepadStatus before = state_.status();
    GamepadSourceSummary summary{"xbox", std::nullopt, uint32_t(table_.size())};
    if (!table_.empty()) summary = {table_.begin()->second.layout, table_.begin()->second.name, uint32_t(table_.size())};
    const GamepadStatus after = state_.set_joystick_summary(std::move(summary));
    if (after.count != before.count) {
      GamepadEvent event;
      event.kind = after.count > before.count ? "connected" : "disconnected";
      event.name = after.name;
      event.layout = normalize_layout(after.layout);
      event.connected_count = after.count;
      send({event});
    }
    previous_count_ = table_.size();
  }

  const bool others_have_pads = state_.library_count() > 0 || state_.raw_count() > 0;
  std::optional<std::chrono::milliseconds> pause;
  bool wait_generation = false;
  if (!table_.empty()) {
    idle_since_.reset();
    const bool claimed = recent(state_.library_input_stamp.load(), now) || recent(state_.raw_input_stamp.load(), now);
    pause = (active || pending) ? kActivePause : claimed ? kClaimedPause : kIdlePause;
  } else if (others_have_pads) {
    idle_since_.reset();
    pause = active ? kActivePause : kClaimedPause;
  } else if (first_pass_) {
    wait_generation = true;
  } else if (!idle_since_ || now - *idle_since_ < kIdleStop) {
    if (!idle_since_) idle_since_ = now;
    pause = active ? kActivePause : kClaimedPause;
  } else {
    idle_since_.reset();
    wait_generation = true;
  }
  first_pass_ = false;
  if (wait_generation)
    state_.wait_for_generation_change(generation, &stop);
  else
    clock_.sleep_for(*pause);
  return !stop.load();
}

void JoystickPath::run(const std::atomic<bool>& stop) {
  while (pass(stop)) {
  }
}

}  // namespace pawvella
