// The crash path: gives the user's cursors back before the process dies.
#pragma once

#include <memory>

#include "cursor_skin/cursor_skin_state.h"

namespace pawvella {

// Installs a terminate handler (an exception nothing caught) and handlers for the fatal signals. Each
// stops the cursor animation, restores the system cursors without waiting for the state's lock when a
// skin is applied, then hands over to what was installed before, which writes the usual report. A body
// that throws on a thread or task of the app's own helpers restores them the same way, and the app runs on.
// Each death also leaves its reason on stderr before it goes: the fatal signal's number and name with a
// short backtrace, the text of a Qt fatal message, or the exception nothing caught.
void install_cursor_restore_panic_hook(std::shared_ptr<CursorSkinState> state);

// "SIGSEGV" and the like for the fatal signals; "signal" for any other.
const char* fatal_signal_name(int signal_number) noexcept;

}  // namespace pawvella
