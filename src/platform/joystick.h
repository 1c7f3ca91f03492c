// Joysticks through the operating system's joystick interface, polled by slot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

struct JoystickInfo {
  std::string name;
  std::optional<uint16_t> vendor;  // none when unknown
};

struct JoystickAxis {
  uint16_t code = 0;  // the input event axis code (ABS_X ...)
  int32_t value = 0, min = -32767, max = 32767;
};

struct JoystickReading {
  std::vector<uint16_t> buttons;  // input event codes of the buttons held (BTN_SOUTH ...)
  std::vector<JoystickAxis> axes;
};

class JoystickApi {
 public:
  virtual ~JoystickApi() = default;
  virtual uint32_t slot_count() = 0;
  // The slot's state now; none when the slot is empty or does not answer.
  virtual std::optional<JoystickReading> poll(uint32_t slot) = 0;
  // What the slot's joystick says of itself; none when that cannot be read.
  virtual std::optional<JoystickInfo> info(uint32_t slot) = 0;
};

}  // namespace pawvella
