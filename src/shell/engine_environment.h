// Process settings Qt and its web engine read before the application object exists.
#pragma once

#include "util/paths.h"

namespace pawvella {

// Selects the xcb platform (Wayland desktops run us through XWayland), adds the web engine flags
// this system needs, and turns off the sandbox only when running as root.
void prepare_engine_environment(const Environment& env);

}  // namespace pawvella
