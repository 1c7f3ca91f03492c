// Process settings Qt and its web engine read before the application object exists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/paths.h"

namespace pawvella {

struct FilteredEngineFlags {
  std::string kept;                  // the flags in their order, one space apart
  std::vector<std::string> dropped;  // the remote-debugging switches taken out
};
// Takes --remote-debugging-port and --remote-debugging-pipe (with one dash or two, with or without a
// value) out of a QTWEBENGINE_CHROMIUM_FLAGS text.
FilteredEngineFlags drop_remote_debugging_flags(std::string_view flags);

// Selects the xcb platform (Wayland desktops run us through XWayland), adds the web engine flags
// this system needs, drops remote-debugging switches from QTWEBENGINE_CHROMIUM_FLAGS (logged), and turns
// off the sandbox only when running as root.
void prepare_engine_environment(const Environment& env);

#ifdef PAWVELLA_TEST_HOOKS
// Test builds only: opens the web engine's remote debugging on 127.0.0.1 at the port named by
// PAWVELLA_REMOTE_DEBUG_PORT, so tests can drive the pages. Answers the port, or 0 when unset or
// not a port number.
int enable_test_remote_debugging();
#endif

}  // namespace pawvella
