// Giving the user's own cursors back. The cursor skin code installs the restorers it has.
#pragma once

#include "cursor_skin/cursor_skin_state.h"

namespace pawvella {

struct CursorRestorers {
  void (*blocking)(CursorSkinState&) = nullptr;     // waits for the state's lock
  void (*nonblocking)(CursorSkinState&) = nullptr;  // gives up when the lock is busy; safe in a crash
};

void install_cursor_restorers(CursorRestorers restorers);

// Restores the system cursors when a skin is applied.
void restore_cursors_if_active(CursorSkinState& state);
// The same without waiting for the state's lock; for the crash path.
void restore_cursors_if_active_nonblocking(CursorSkinState& state) noexcept;

}  // namespace pawvella
