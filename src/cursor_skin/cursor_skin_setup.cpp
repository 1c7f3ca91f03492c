/*
 * Builds the process-wide cursor set, installs the restore hooks and undoes a skin whose marker
 * survived the last run. The set must be stored first, since the recovery restores through it.
 */
#include "cursor_skin/cursor_skin_setup.h"

#include "cursor_skin/cursor_restore.h"
#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin/system_cursor_set.h"
#include "util/log.h"

namespace pawvella {

bool install_cursor_skin(CursorSkinState& state, std::unique_ptr<SystemCursors> platform,
                         const std::filesystem::path& data_dir) {
  if (!platform) {
    log_line("no display for the system cursors; cursor skins are unavailable");
    return false;
  }
  // Returns before the platform is released, so a second call frees its own platform and the first
  // set stays.
  if (state.cursors.load()) return false;
  // An empty folder stays empty; appending to it would give a path relative to the working
  // directory.
  const std::filesystem::path cursor_dir = data_dir.empty() ? data_dir : data_dir / "cursor_active";
  // Both kept for the life of the process: the crash path may reach them at any moment.
  state.cursors.store(new SystemCursorSet(*platform.release(), cursor_dir));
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
