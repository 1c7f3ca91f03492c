// Gamepads on Linux without a library: hidraw nodes watched by udev, the joystick interface
// (/dev/input/js*), and the presence check of joystick devices. Devices are opened only where the
// user has access (a udev "uaccess" rule grants it); nothing is ever chmod-ed.
#pragma once

#include <memory>

#include "platform/joystick.h"
#include "platform/raw_hid.h"

namespace pawvella {

std::unique_ptr<RawHidSource> make_hidraw_source();
std::unique_ptr<JoystickApi> make_linux_joysticks();
// Whether udev knows any joystick input device (ID_INPUT_JOYSTICK).
bool joystick_device_present();

}  // namespace pawvella
