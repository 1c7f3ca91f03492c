#include "gamepad_hook/raw_hid_path.h"

#include <algorithm>
#include <cstdio>

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr uint16_t kSonyVendor = 0x054C;
constexpr uint16_t kNintendoVendor = 0x057E;
constexpr uint16_t kMicrosoftVendor = 0x045E;
constexpr size_t kMinVendorReport = 12;
constexpr size_t kMaxDevices = 1024;
constexpr milliseconds kPendingRecheck{1000};

uint16_t bit(int index) { return pad_buttons()[index].mask; }

enum class AxisRole { kNone, kLx, kLy, kRx, kRy, kLeftTrigger, kRightTrigger, kHat };

AxisRole hid_axis_role(uint16_t page, uint16_t usage, const std::string& family) {
  const bool ps = family == "playstation";
  if (page == 2) return usage == 0xC5 ? AxisRole::kLeftTrigger : usage == 0xC4 ? AxisRole::kRightTrigger : AxisRole::kNone;
  if (page != 1) return AxisRole::kNone;
  switch (usage) {
    case 0x30: return AxisRole::kLx;
    case 0x31: return AxisRole::kLy;
    case 0x32: return ps ? AxisRole::kRx : AxisRole::kLeftTrigger;
    case 0x33: return ps ? AxisRole::kLeftTrigger : AxisRole::kRx;
    case 0x34: return ps ? AxisRole::kRightTrigger : AxisRole::kRy;
    case 0x35: return ps ? AxisRole::kRy : AxisRole::kRightTrigger;
    case 0x39: return AxisRole::kHat;
    default: return AxisRole::kNone;
  }
}

// The eight hat positions from up, clockwise.
HatDirections hat_position(int position) {
  static constexpr HatDirections kPositions[8] = {
      {true, false, false, false}, {true, false, false, true}, {false, false, false, true}, {false, true, false, true},
      {false, true, false, false}, {false, true, true, false}, {false, false, true, false}, {true, false, true, false}};
  return position >= 0 && position < 8 ? kPositions[position] : HatDirections{};
}

uint16_t hat_bits(int position) {
  const HatDirections d = hat_position(position);
  return uint16_t((d.up ? bit(kDPadUp) : 0) | (d.down ? bit(kDPadDown) : 0) | (d.left ? bit(kDPadLeft) : 0) |
                  (d.right ? bit(kDPadRight) : 0));
}

float stick_byte(uint8_t b, bool invert) {
  const float v = std::clamp(float(b) / 255.0f * 2 - 1, -1.0f, 1.0f);
  return invert ? -v : v;
}

std::optional<PadSnapshot> parse_switch(std::span<const uint8_t> r) {
  PadSnapshot s;
  s.layout = "switch";
  struct Map {
    size_t byte;
    uint8_t mask;
    int button;
  };
  static constexpr Map kMap[] = {{3, 0x01, kWest},   {3, 0x02, kNorth},     {3, 0x04, kSouth},    {3, 0x08, kEast},
                                 {3, 0x40, kRB},     {3, 0x80, kRT},        {4, 0x21, kSelect},   {4, 0x12, kStart},
                                 {4, 0x04, kR3},     {4, 0x08, kL3},        {5, 0x01, kDPadDown}, {5, 0x02, kDPadUp},
                                 {5, 0x04, kDPadRight}, {5, 0x08, kDPadLeft}, {5, 0x40, kLB},     {5, 0x80, kLT}};
  for (const Map& m : kMap)
    if (r[m.byte] & m.mask) s.buttons |= bit(m.button);
  auto axis = [](int v) { return std::clamp((float(v) - 2048) / 1450, -1.0f, 1.0f); };
  s.lx = axis(r[6] + (r[7] & 0x0F) * 256);
  s.ly = axis((r[7] >> 4) + r[8] * 16);
  s.rx = axis(r[9] + (r[10] & 0x0F) * 256);
  s.ry = axis((r[10] >> 4) + r[11] * 16);
  s.lt = (s.buttons & bit(kLT)) ? 1 : 0;
  s.rt = (s.buttons & bit(kRT)) ? 1 : 0;
  return s;
}

std::optional<PadSnapshot> parse_playstation(std::span<const uint8_t> r, bool bluetooth_ds4) {
  struct Offsets {
    size_t lx, ly, rx, ry, lt, rt, hat, shoulder, system;
  };
  const Offsets o = bluetooth_ds4 ? Offsets{3, 4, 5, 6, 10, 11, 7, 8, 9} : Offsets{2, 3, 4, 5, 6, 7, 9, 10, 11};
  PadSnapshot s;
  s.layout = "playstation";
  s.analog_triggers = true;
  s.lx = stick_byte(r[o.lx], false);
  s.ly = stick_byte(r[o.ly], true);
  s.rx = stick_byte(r[o.rx], false);
  s.ry = stick_byte(r[o.ry], true);
  s.lt = shape_trigger(float(r[o.lt]) / 255.0f);
  s.rt = shape_trigger(float(r[o.rt]) / 255.0f);
  const uint8_t face = r[o.hat], shoulder = r[o.shoulder], system = r[o.system];
  s.buttons = hat_bits(face & 0x0F);
  const std::pair<uint8_t, int> faces[] = {{0x10, kWest}, {0x20, kSouth}, {0x40, kEast}, {0x80, kNorth}};
  for (const auto& [mask, b] : faces)
    if (face & mask) s.buttons |= bit(b);
  const int shoulders[] = {kLB, kRB, kLT, kRT, kSelect, kStart, kL3, kR3};
  for (int i = 0; i < 8; ++i)
    if (shoulder & (1 << i)) s.buttons |= bit(shoulders[i]);
  if (system & 0x03) s.buttons |= bit(kStart);
  return s;
}

std::string hex4(uint16_t v) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", v);
  return text;
}

int64_t sign_extend(uint32_t raw, uint16_t bits) {
  if (bits == 0 || bits >= 32) return int32_t(raw);
  const uint32_t sign = 1u << (bits - 1);
  return int64_t(int32_t((raw ^ sign) - sign));
}

}  // namespace

std::optional<PadSnapshot> parse_vendor_report(uint16_t vendor, std::span<const uint8_t> report) {
  if (report.size() < kMinVendorReport) return std::nullopt;
  if (vendor == kNintendoVendor && report[0] == 0x30) return parse_switch(report);
  if (vendor == kSonyVendor && report[0] == 0x11 && (report[1] & 0x80)) return parse_playstation(report, true);
  if (vendor == kSonyVendor && report[0] == 0x31) return parse_playstation(report, false);
  return std::nullopt;
}

float normalize_hid_axis(int64_t value, int64_t min, int64_t max, bool invert) {
  if (max == min) return 0;
  const double t = std::clamp(double(value - min) / double(max - min), 0.0, 1.0);
  const double v = (2 * t - 1) * (invert ? -1 : 1);
  return float(std::clamp(v, -1.0, 1.0));
}

float normalize_hid_trigger(int64_t value, int64_t min, int64_t max) {
  if (max == min) return 0;
  return shape_trigger(float(std::clamp(double(value - min) / double(max - min), 0.0, 1.0)));
}

HatDirections decode_hat(int64_t value, int64_t min, int64_t max) {
  if (value < min || value > max) return {};
  const int64_t v = value - min;
  if (max - min == 3) {
    static constexpr int kFour[4] = {0, 2, 4, 6};
    return hat_position(kFour[v]);
  }
  if (max - min == 7) return hat_position(int(v));
  return {};
}

std::optional<RawGamepadDevice> describe_raw_gamepad(const RawHidInfo& info) {
  auto descriptor = parse_hid_descriptor(info.descriptor);
  if (!descriptor) return std::nullopt;
  const bool pad = std::any_of(descriptor->applications.begin(), descriptor->applications.end(), [](const HidCollection& c) {
    return c.usage_page == 1 && (c.usage == 4 || c.usage == 5 || c.usage == 8);
  });
  if (!pad) return std::nullopt;
  RawGamepadDevice device;
  device.vendor_id = info.vendor;
  device.product_id = info.product;
  device.xinput = info.vendor == kMicrosoftVendor;
  device.value_inputs = pad_value_inputs(*descriptor);
  for (HidValueInput& input : device.value_inputs) {
    if (input.logical_min < input.logical_max) continue;
    input.logical_min = 0;
    input.logical_max = input.bit_size > 16 ? 65535 : int32_t((1u << input.bit_size) - 1);
  }
  device.descriptor = std::move(*descriptor);
  device.layout = classify_pad_family(info.vendor, info.name);
  if (device.layout == "switch")
    device.display_name = "Nintendo Switch Controller (HID)";
  else if (device.layout == "playstation")
    device.display_name = "PlayStation Controller (HID)";
  else
    device.display_name = "HID Gamepad (" + hex4(info.vendor) + ":" + hex4(info.product) + ")";
  return device;
}

RawHidPath::RawHidPath(GamepadHookState& state, EventPublisher& publisher, RawHidSource& source, Clock& clock)
    : state_(state), publisher_(publisher), source_(source), clock_(clock) {}

void RawHidPath::send(const std::vector<GamepadEvent>& events) {
  for (const GamepadEvent& event : events) publisher_.emit_to("pet", kGlobalGamepadEvent, event.to_json());
}

void RawHidPath::announce(const char* kind, std::optional<std::string> name, const std::string& layout, uint32_t count) {
  GamepadEvent event;
  event.kind = kind;
  event.layout = layout;
  event.name = std::move(name);
  event.connected_count = count;
  send({event});
}

GamepadStatus RawHidPath::group() {
  GamepadSourceSummary plain, xinput;
  for (const auto& [handle, device] : devices_) {
    GamepadSourceSummary& summary = device.xinput ? xinput : plain;
    if (summary.count++ == 0) {
      summary.name = device.display_name;
      summary.layout = device.layout;
    }
  }
  return state_.set_raw_summaries(std::move(plain), std::move(xinput));
}

void RawHidPath::enumerate() {
  const std::vector<RawHidHandle> handles = source_.enumerate();
  if (handles.empty() || handles.size() > kMaxDevices) return;
  bool added = false;
  for (const RawHidHandle& handle : handles) {
    if (devices_.count(handle)) continue;
    auto info = source_.open(handle);
    auto device = info ? describe_raw_gamepad(*info) : std::nullopt;
    if (!device) {
      if (info) source_.close(handle);
      continue;
    }
    devices_.emplace(handle, std::move(*device));
    added = true;
  }
  if (!added) return;
  const GamepadStatus status = group();
  state_.bump_generation();
  if (state_.enabled.load() && status.count > 0)
    announce("connected", status.name, normalize_layout(status.layout), status.count);
}

RawGamepadDevice* RawHidPath::first_sight(const RawHidHandle& handle) {
  auto info = source_.open(handle);
  auto device = info ? describe_raw_gamepad(*info) : std::nullopt;
  if (!device) {
    if (info) source_.close(handle);
    ignored_.insert(handle);
    return nullptr;
  }
  auto [it, inserted] = devices_.insert_or_assign(handle, std::move(*device));
  const GamepadStatus status = group();
  if (!(it->second.xinput && state_.library_count() > 0))
    announce("connected", it->second.display_name, it->second.layout, status.count);
  return &it->second;
}

void RawHidPath::take_pending() {
  if (pending_.empty() || !state_.enabled.load()) return;
  const std::set<RawHidHandle> pending = std::exchange(pending_, {});
  for (const RawHidHandle& handle : pending)
    if (!devices_.count(handle) && !ignored_.count(handle)) first_sight(handle);
}

void RawHidPath::arrival(const RawHidHandle& handle) {
  ignored_.erase(handle);
  state_.bump_generation();
  if (!state_.enabled.load()) {
    pending_.insert(handle);
    return;
  }
  if (devices_.count(handle)) source_.close(handle);  // a re-plugged node: read it afresh
  devices_.erase(handle);
  first_sight(handle);
}

void RawHidPath::removal(const RawHidHandle& handle) {
  ignored_.erase(handle);
  pending_.erase(handle);
  if (!devices_.erase(handle)) return;
  source_.close(handle);
  const GamepadStatus status = group();
  if (state_.enabled.load() && (status.count == 0 || state_.library_count() == 0))
    announce("disconnected", status.name, normalize_layout(status.layout), status.count);
}

std::vector<GamepadEvent> RawHidPath::release_generic(RawGamepadDevice& device, bool privacy) {
  std::vector<GamepadEvent> out;
  GenericPadState& g = device.generic;
  for (uint16_t usage : g.pressed) {
    auto button = gamepad_button_name(usage, device.layout);
    if (!button) continue;
    if (button->name == "LT" || button->name == "RT") {
      bool& pressed = button->name == "LT" ? g.lt_pressed : g.rt_pressed;
      (button->name == "LT" ? g.lt : g.rt) = 0;
      if (!pressed) continue;
      pressed = false;
    }
    out.push_back(button_event(false, *button, device.layout, privacy));
  }
  const std::pair<bool, int> directions[] = {{g.dpad.up, kDPadUp}, {g.dpad.down, kDPadDown},
                                             {g.dpad.left, kDPadLeft}, {g.dpad.right, kDPadRight}};
  for (const auto& [held, b] : directions)
    if (held) out.push_back(button_event(false, pad_buttons()[b], device.layout, privacy));
  if (g.lt_pressed) out.push_back(button_event(false, pad_buttons()[kLT], device.layout, privacy));
  if (g.rt_pressed) out.push_back(button_event(false, pad_buttons()[kRT], device.layout, privacy));
  if (std::any_of(g.sent.begin(), g.sent.end(), [](float v) { return v != 0; }))
    out.push_back(axis_event(PadAxes{}, device.layout));
  g = GenericPadState{};
  return out;
}

void RawHidPath::decode_generic(RawGamepadDevice& device, std::span<const uint8_t> report, bool privacy) {
  GenericPadState& g = device.generic;
  std::vector<GamepadEvent> out;
  const auto usages = hid_button_usages(device.descriptor, report);
  if (usages) {
    if (device.vendor_state.has_baseline) out = release_pad_state(device.vendor_state, device.layout, privacy);
    auto trigger = [&](std::string_view name, bool down) {
      const bool left = name == "LT";
      if (!press_trigger_button(down, left ? g.lt : g.rt, left ? g.lt_pressed : g.rt_pressed)) return;
      out.push_back(button_event(down, pad_buttons()[name == "LT" ? kLT : kRT], device.layout, privacy));
    };
    auto visit = [&](uint16_t usage, bool down) {
      auto button = gamepad_button_name(usage, device.layout);
      if (!button) return;
      if (button->name == "LT" || button->name == "RT")
        trigger(button->name, down);
      else
        out.push_back(button_event(down, *button, device.layout, privacy));
    };
    const auto held = [](const std::vector<uint16_t>& set, uint16_t u) { return std::find(set.begin(), set.end(), u) != set.end(); };
    for (uint16_t usage : *usages)
      if (!held(g.pressed, usage)) visit(usage, true);
    for (uint16_t usage : g.pressed)
      if (!held(*usages, usage)) visit(usage, false);
    g.pressed = *usages;
  }
  bool any_value = false, any_axis = false;
  for (const HidValueInput& input : device.value_inputs) {
    const auto raw = hid_read_value(input, report);
    if (!raw) continue;
    if (!usages && !any_value && device.vendor_state.has_baseline) {
      auto released = release_pad_state(device.vendor_state, device.layout, privacy);
      out.insert(out.end(), released.begin(), released.end());
    }
    any_value = true;
    const int64_t value = (input.logical_min < 0 && input.bit_size >= 1 && input.bit_size <= 31)
                              ? sign_extend(*raw, input.bit_size)
                              : int64_t(*raw);
    const int64_t min = input.logical_min, max = input.logical_max;
    switch (hid_axis_role(input.usage_page, input.usage, device.layout)) {
      case AxisRole::kHat: {
        const HatDirections now = decode_hat(value, min, max);
        if (now == g.dpad) break;
        const std::tuple<bool, bool, int> directions[] = {{g.dpad.up, now.up, kDPadUp}, {g.dpad.down, now.down, kDPadDown},
                                                          {g.dpad.left, now.left, kDPadLeft}, {g.dpad.right, now.right, kDPadRight}};
        for (const auto& [was, is, b] : directions)
          if (was != is) out.push_back(button_event(is, pad_buttons()[b], device.layout, privacy));
        g.dpad = now;
        break;
      }
      case AxisRole::kLx: g.lx = normalize_hid_axis(value, min, max, false), any_axis = true; break;
      case AxisRole::kLy: g.ly = normalize_hid_axis(value, min, max, true), any_axis = true; break;
      case AxisRole::kRx: g.rx = normalize_hid_axis(value, min, max, false), any_axis = true; break;
      case AxisRole::kRy: g.ry = normalize_hid_axis(value, min, max, true), any_axis = true; break;
      case AxisRole::kLeftTrigger:
      case AxisRole::kRightTrigger: {
        const bool left = hid_axis_role(input.usage_page, input.usage, device.layout) == AxisRole::kLeftTrigger;
        const TriggerEdge edge = update_analog_trigger(normalize_hid_trigger(value, min, max), left ? g.lt : g.rt,
                                                       left ? g.lt_pressed : g.rt_pressed);
        if (edge != TriggerEdge::kNone)
          out.push_back(button_event(edge == TriggerEdge::kDown, pad_buttons()[left ? kLT : kRT], device.layout, privacy));
        any_axis = true;
        break;
      }
      case AxisRole::kNone: break;
    }
  }
  if (usages || any_value) state_.raw_input_stamp.store(gamepad_stamp(clock_.now()));
  if (any_axis) {
    const PadAxes values = shape_pad_axes(g.lx, g.ly, g.rx, g.ry, g.lt, g.rt);
    const PadTime now = clock_.now();
    if (axes_changed(values, g.sent) &&
        (!g.last_axis_time || now - *g.last_axis_time >= kAxisGap || axes_returned_to_zero(values, g.sent))) {
      g.sent = values;
      g.last_axis_time = now;
      out.push_back(axis_event(values, device.layout));
    }
  }
  send(out);
}

void RawHidPath::report(const RawHidHappening& happening) {
  if (!state_.enabled.load()) {
    for (auto& [handle, device] : devices_) {
      device.vendor_state = PadEmitState{};
      device.generic = GenericPadState{};
    }
    return;
  }
  const auto block = last_hid_report(happening.data, 0, happening.size, happening.count);
  if (!block) return;
  if (ignored_.count(happening.handle)) return;
  auto it = devices_.find(happening.handle);
  RawGamepadDevice* device = it != devices_.end() ? &it->second : first_sight(happening.handle);
  if (!device) return;

  // Reports always start with an id byte here; devices without report ids get a 0.
  std::vector<uint8_t> prefixed;
  std::span<const uint8_t> report = *block;
  if (!device->descriptor.report_ids) {
    prefixed.reserve(block->size() + 1);
    prefixed.push_back(0);
    prefixed.insert(prefixed.end(), block->begin(), block->end());
    report = prefixed;
  }
  const bool privacy = state_.privacy.load();
  if (device->xinput && state_.library_count() > 0) {
    auto events = release_generic(*device, privacy);
    if (device->vendor_state.has_baseline) {
      auto released = release_pad_state(device->vendor_state, device->layout, privacy);
      events.insert(events.end(), released.begin(), released.end());
    }
    send(events);
    return;
  }
  if (auto snapshot = parse_vendor_report(device->vendor_id, report)) {
    auto events = release_generic(*device, privacy);
    state_.raw_input_stamp.store(gamepad_stamp(clock_.now()));
    auto diffed = diff_pad_snapshot(device->vendor_state, *snapshot, privacy, true, false, clock_.now());
    events.insert(events.end(), diffed.begin(), diffed.end());
    send(events);
    return;
  }
  decode_generic(*device, report, privacy);
}

void RawHidPath::handle(const RawHidHappening& happening) {
  take_pending();
  switch (happening.kind) {
    case RawHidHappening::Kind::kArrival: arrival(happening.handle); break;
    case RawHidHappening::Kind::kRemoval: removal(happening.handle); break;
    case RawHidHappening::Kind::kReport: report(happening); break;
    case RawHidHappening::Kind::kJoystickChange: state_.bump_generation(); break;
  }
}

void RawHidPath::run(const std::atomic<bool>& stop) {
  state_.wait_until_enabled(&stop);
  if (stop.load() || !source_.start()) return;
  enumerate();
  while (!stop.load()) {
    take_pending();
    const auto timeout = pending_.empty() ? std::nullopt : std::optional<milliseconds>(kPendingRecheck);
    if (auto happening = source_.wait(timeout)) handle(*happening);
  }
}

}  // namespace pawvella
