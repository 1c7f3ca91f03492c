// The password-field probe over AT-SPI 2. It listens on the accessibility bus but never switches
// desktop accessibility on: programs that expose their controls only when it is on stay unseen.
#pragma once

#include <memory>

#include "platform/password_focus.h"

namespace pawvella {

// Use from one thread only: start(), the waits and the queries run on the caller's own main context.
std::unique_ptr<PasswordFocusProbe> make_atspi_password_probe();

}  // namespace pawvella
