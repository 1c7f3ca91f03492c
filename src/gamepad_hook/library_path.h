// The controller-library path ("pawvella-gamepad"): Xbox-type pads through the game-controller
// library, kept only while there is something to read.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "gamepad_hook/gamepad_hook_state.h"
#include "gamepad_hook/pad_shaping.h"
#include "platform/gamepad_library.h"
#include "util/clock.h"
#include "util/event_publisher.h"

namespace pawvella {

class LibraryPath {
 public:
  // `probe`: whether any joystick device is present at all (the library is not created otherwise).
  LibraryPath(GamepadHookState& state, EventPublisher& publisher, GamepadLibraryFactory factory,
              std::function<bool()> probe, Clock& clock);

  void run(const std::atomic<bool>& stop);
  // One pass; answers false when the thread should stop.
  bool pass(const std::atomic<bool>& stop);
  bool has_instance() const { return instance_ != nullptr; }

 private:
  struct PadState {
    float lx = 0, ly = 0, rx = 0, ry = 0, lt = 0, rt = 0;
    PadAxes sent{};
    bool lt_pressed = false, rt_pressed = false;
  };

  GamepadSourceSummary summary();
  void send(const GamepadEvent& event);
  void drop_instance();
  void handle(const PadLibraryEvent& event, bool privacy);
  void trigger_button(PadState& pad, bool left, bool down, const std::string& layout, bool privacy);
  void trigger_value(PadState& pad, bool left, float value, const std::string& layout, bool privacy);

  GamepadHookState& state_;
  EventPublisher& publisher_;
  GamepadLibraryFactory factory_;
  std::function<bool()> probe_;
  Clock& clock_;

  std::unique_ptr<GamepadLibrary> instance_;
  std::chrono::seconds retry_delay_{2};
  bool has_pads_ = false;
  std::optional<PadTime> idle_since_;
  PadTime last_event_time_;
  std::optional<PadTime> last_axis_time_;
  bool active_ = false;
  std::map<uint32_t, PadState> pad_states_;
  std::map<uint32_t, std::string> touched_;
};

}  // namespace pawvella
