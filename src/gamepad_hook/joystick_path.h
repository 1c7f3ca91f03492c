// The joystick path ("pawvella-gamepad-winmm"): joysticks polled by slot, diffed as whole-pad
// snapshots, yielding to the other two paths whenever they own the input.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "gamepad_hook/gamepad_hook_state.h"
#include "gamepad_hook/pad_shaping.h"
#include "platform/joystick.h"
#include "util/clock.h"
#include "util/event_publisher.h"

namespace pawvella {

inline constexpr uint32_t kMaxJoystickSlots = 16;

// A reading as a snapshot, by the kernel's standard codes (sticks, triggers, hat, gamepad buttons;
// numbered joystick buttons by the family's table).
PadSnapshot joystick_snapshot(const JoystickReading& reading, const std::string& family);

class JoystickPath {
 public:
  JoystickPath(GamepadHookState& state, EventPublisher& publisher, JoystickApi& api, Clock& clock);

  void run(const std::atomic<bool>& stop);
  // One pass with its pause or wait; answers false when the thread should stop.
  bool pass(const std::atomic<bool>& stop);
  size_t joystick_count() const { return table_.size(); }

 private:
  struct Record {
    std::string name;
    std::string layout;
    PadEmitState emit;
    std::optional<PadTime> debounce_since;
    std::optional<PadTime> last_emit;
  };

  void send(const std::vector<GamepadEvent>& events);
  bool recent(uint64_t stamp, PadTime now) const;
  // Answers whether the joystick is waiting out its debounce.
  bool step(Record& record, const PadSnapshot& snapshot, bool privacy, PadTime now, bool& active);

  GamepadHookState& state_;
  EventPublisher& publisher_;
  JoystickApi& api_;
  Clock& clock_;
  std::map<uint32_t, Record> table_;
  size_t previous_count_ = 0;
  std::optional<PadTime> idle_since_;
  bool first_pass_ = true;
  bool waiting_for_enable_ = true;
};

}  // namespace pawvella
