// The game-controller library on SDL2: Xbox-type controllers only (PlayStation and Switch pads are
// read by the raw HID path, which would otherwise count and send them twice).
#pragma once

#include <memory>

#include "platform/gamepad_library.h"

namespace pawvella {

// Null when SDL's controller subsystem cannot start. Use from one thread.
std::unique_ptr<GamepadLibrary> make_sdl_gamepad_library();

}  // namespace pawvella
