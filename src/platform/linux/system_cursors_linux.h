// The system cursors on X11: named cursors replaced with XFixes, the user's from the Xcursor theme.
#pragma once

#include <memory>
#include <string>

#include "platform/system_cursors.h"

namespace pawvella {

// Opens its own connection to `display_name` ("" for $DISPLAY); none when the display cannot be opened.
// Cursors made on it outlive the process, so the cursors it restores stay on screen after exit.
std::unique_ptr<SystemCursors> make_linux_system_cursors(const std::string& display_name);

}  // namespace pawvella
