/*
 * Holds two process-wide restore hooks and runs the matching one only while a skin is marked
 * applied; with no hook installed, nothing is restored.
 */
#include "cursor_skin/cursor_restore.h"

namespace pawvella {
namespace {

// Plain function pointers, so the crash path reads them without locks.
std::atomic<void (*)(CursorSkinState&)> g_blocking{nullptr};
std::atomic<void (*)(CursorSkinState&)> g_nonblocking{nullptr};

}  // namespace

void install_cursor_restorers(CursorRestorers restorers) {
  g_blocking.store(restorers.blocking);
  g_nonblocking.store(restorers.nonblocking);
}

void restore_cursors_if_active(CursorSkinState& state) {
  if (!state.applied.load()) return;
  if (auto* restore = g_blocking.load()) restore(state);
}

void restore_cursors_if_active_nonblocking(CursorSkinState& state) noexcept {
  // Cleared ahead of the applied check, so the flag drops even when there is no skin to restore.
  state.animation_active.store(false);
  if (!state.applied.load()) return;
  if (auto* restore = g_nonblocking.load()) restore(state);
}

}  // namespace pawvella
