// Wiring cursor skins into the app at start: the system cursors, the restorers and the crash recovery.
#pragma once

#include <filesystem>
#include <memory>

#include "cursor_skin/cursor_skin_state.h"
#include "platform/system_cursors.h"

namespace pawvella {

// Gives `state` its system cursor set over `platform` (both kept for the life of the process), with the
// cursor files in `data_dir`/"cursor_active", and installs the restore hooks of the exit and crash paths.
// When the last run left its pack on screen (it died without restoring), the user's cursors are put back
// now, before any page can apply a pack. Answers whether that recovery ran. Without a platform (no
// display) the commands answer that system cursors are unavailable.
bool install_cursor_skin(CursorSkinState& state, std::unique_ptr<SystemCursors> platform,
                         const std::filesystem::path& data_dir);

// Reports one mouse click for the click bounce; only sets a flag. The global input hook calls it while
// `animation_active` is set and game passthrough is off.
void notify_cursor_click(CursorSkinState& state);

}  // namespace pawvella
