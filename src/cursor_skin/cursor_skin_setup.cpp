#include "cursor_skin/cursor_skin_setup.h"

#include "cursor_skin/cursor_restore.h"
#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin/system_cursor_set.h"
#include "util/log.h"

namespace pawvella {

bool install_cursor_skin(CursorSkinState& state, SystemCursors& platform, const std::filesystem::path& data_dir) {
  const std::filesystem::path cursor_dir = data_dir.empty() ? data_dir : data_dir / "cursor_active";
  // Kept for the life of the process: the crash path may reach it at any moment.
  auto* cursors = new SystemCursorSet(platform, cursor_dir);
  if (SystemCursorSet* previous = state.cursors.exchange(cursors)) {
    state.cursors.store(previous);
    delete cursors;
    return false;
  }
  install_cursor_restorers({restore_system_cursors, restore_system_cursors_nonblocking});

  std::error_code ec;
  if (cursor_dir.empty() || !std::filesystem::exists(cursor_dir / kAppliedMarkerName, ec)) return false;
  log_line("the last run left its cursor skin on screen; restoring the system cursors");
  restore_system_cursors(state);
  return true;
}

void notify_cursor_click(CursorSkinState& state) {
  if (SystemCursorSet* cursors = state.cursors.load()) cursors->notify_click();
}

}  // namespace pawvella
