// A game-controller library that reads Xbox-type pads: a per-pad event queue with logical buttons
// and axes, and the pads' names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

enum class PadInputKind { kButtonPressed, kButtonRepeated, kButtonReleased, kButtonValue, kAxis, kConnected, kDisconnected, kOther };

enum class PadLogical {
  kSouth, kEast, kNorth, kWest, kLeftBumper, kRightBumper, kLeftTrigger, kRightTrigger, kSelect, kStart, kMode,
  kLeftStick, kRightStick, kDPadUp, kDPadDown, kDPadLeft, kDPadRight,
  kLeftX, kLeftY, kRightX, kRightY, kLeftZ, kRightZ, kDPadX, kDPadY,
  kUnnamed,  // a button or axis the library cannot name: see the native code
};

struct PadLibraryEvent {
  uint32_t pad = 0;
  PadInputKind kind = PadInputKind::kOther;
  PadLogical input = PadLogical::kUnnamed;
  float value = 0;  // sticks in [-1, 1] with y up; triggers (left and right Z) in [0, 1]
  uint8_t native_code = 0;
};

struct PadListing {
  uint32_t pad = 0;
  bool connected = false;
  std::optional<std::string> name;  // none: the library has no name of its own
};

class GamepadLibrary {
 public:
  virtual ~GamepadLibrary() = default;
  virtual std::optional<PadLibraryEvent> next_event() = 0;
  virtual std::optional<std::string> pad_name(uint32_t pad) = 0;
  virtual std::vector<PadListing> pads() = 0;
};

// Makes a library instance with analog-to-button thresholds 0.35 (press) and 0.2 (release); null on failure.
using GamepadLibraryFactory = std::function<std::unique_ptr<GamepadLibrary>()>;

}  // namespace pawvella
