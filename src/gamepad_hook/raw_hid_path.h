// The raw HID gamepad path: the registry of pads, how a device is examined, named and grouped, its
// arrival and removal, and the decoding of its input reports (three vendor formats and a generic
// decoder over the report descriptor).
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "gamepad_hook/gamepad_hook_state.h"
#include "gamepad_hook/hid_descriptor.h"
#include "gamepad_hook/pad_shaping.h"
#include "platform/raw_hid.h"
#include "util/clock.h"
#include "util/event_publisher.h"

namespace pawvella {

// A vendor report of a known pad as a whole-pad snapshot; none for every other report. `report`
// starts with its id byte.
std::optional<PadSnapshot> parse_vendor_report(uint16_t vendor, std::span<const uint8_t> report);

float normalize_hid_axis(int64_t value, int64_t min, int64_t max, bool invert);
float normalize_hid_trigger(int64_t value, int64_t min, int64_t max);
struct HatDirections {
  bool up = false, down = false, left = false, right = false;
  bool operator==(const HatDirections&) const = default;
};
HatDirections decode_hat(int64_t value, int64_t min, int64_t max);

struct GenericPadState {
  std::vector<uint16_t> pressed;  // in the order they were pressed
  HatDirections dpad;
  float lx = 0, ly = 0, rx = 0, ry = 0, lt = 0, rt = 0;
  PadAxes sent{};
  bool lt_pressed = false, rt_pressed = false;
  std::optional<PadTime> last_axis_time;
};

struct RawGamepadDevice {
  std::string display_name;
  HidDescriptor descriptor;
  std::vector<HidValueInput> value_inputs;
  std::string layout;
  uint16_t vendor_id = 0, product_id = 0;
  bool xinput = false;
  PadEmitState vendor_state;
  GenericPadState generic;
};

// A new device record, or none when the device is not a pad.
std::optional<RawGamepadDevice> describe_raw_gamepad(const RawHidInfo& info);

class RawHidPath {
 public:
  RawHidPath(GamepadHookState& state, EventPublisher& publisher, RawHidSource& source, Clock& clock);

  // The thread body: waits for the first enable, enumerates, then handles happenings until `stop`.
  void run(const std::atomic<bool>& stop);
  // The steps the thread takes, exposed for tests.
  void enumerate();
  void handle(const RawHidHappening& happening);
  size_t device_count() const { return devices_.size(); }

 private:
  GamepadStatus group();
  void announce(const char* kind, std::optional<std::string> name, const std::string& layout, uint32_t count);
  void send(const std::vector<GamepadEvent>& events);
  void arrival(const RawHidHandle& handle);
  void removal(const RawHidHandle& handle);
  void report(const RawHidHappening& happening);
  RawGamepadDevice* first_sight(const RawHidHandle& handle);
  void decode_generic(RawGamepadDevice& device, std::span<const uint8_t> report, bool privacy);
  std::vector<GamepadEvent> release_generic(RawGamepadDevice& device, bool privacy);
  void take_pending();

  GamepadHookState& state_;
  EventPublisher& publisher_;
  RawHidSource& source_;
  Clock& clock_;
  std::map<RawHidHandle, RawGamepadDevice> devices_;
  std::set<RawHidHandle> ignored_;
  std::set<RawHidHandle> pending_;  // arrived while input was off: examined once it is on
};

}  // namespace pawvella
