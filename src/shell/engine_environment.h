// Process settings Qt and its web engine read before the application object exists.
#pragma once

#include "util/paths.h"

namespace pawvella {

// Selects the xcb platform (Wayland desktops run us through XWayland), adds the web engine flags
// this system needs, and turns off the sandbox only when running as root.
void prepare_engine_environment(const Environment& env);

#ifdef PAWVELLA_TEST_HOOKS
// Test builds only: opens the web engine's remote debugging on 127.0.0.1 at the port named by
// PAWVELLA_REMOTE_DEBUG_PORT, so tests can drive the pages. Answers the port, or 0 when unset or
// not a port number.
int enable_test_remote_debugging();
#endif

}  // namespace pawvella
