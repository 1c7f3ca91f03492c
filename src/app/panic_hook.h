// The crash path: gives the user's cursors back before the process dies.
#pragma once

#include <memory>

#include "cursor_skin/cursor_skin_state.h"

namespace pawvella {

// Installs a terminate handler (an exception nothing caught) and handlers for the fatal signals. Each
// stops the cursor animation, restores the system cursors without waiting for the state's lock when a
// skin is applied, then hands over to what was installed before, which writes the usual report. A body
// that throws on a thread or task of the app's own helpers restores them the same way, and the app runs on.
void install_cursor_restore_panic_hook(std::shared_ptr<CursorSkinState> state);

}  // namespace pawvella
