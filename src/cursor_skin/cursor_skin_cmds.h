// The cursor skin commands and the restore that the exit, relaunch and update paths run.
#pragma once

#include <nlohmann/json.hpp>

#include "commands/command_outcome.h"
#include "cursor_skin/cursor_pack.h"
#include "cursor_skin/cursor_skin_state.h"

namespace pawvella {

inline constexpr uint32_t kMinCursorSizePx = 32;
inline constexpr uint32_t kMaxCursorSizePx = 96;
inline constexpr size_t kMaxPackNameScalars = 40;

// apply_cursor_skin_frames {payload}: validates and decodes the pack, then installs it. Blocking work.
CommandOutcome apply_cursor_skin_frames(const ApplyCursorSkinPayload& payload, CursorSkinState& state);
// disable_cursor_skin: gives the user's cursors back, then answers the status.
CommandOutcome disable_cursor_skin(CursorSkinState& state);
// get_cursor_skin_status.
CommandOutcome get_cursor_skin_status(CursorSkinState& state);

// {platform, active, activePackName} in that order.
nlohmann::ordered_json cursor_skin_status(CursorSkinState& state);

// Puts the system cursors back and clears the applied pack. Never fails. The relaunch and
// admin-launch paths call it when `applied` is set; restore_cursors_if_active does that check.
void restore_system_cursors(CursorSkinState& state);
// The same without waiting for any lock; for the crash path.
void restore_system_cursors_nonblocking(CursorSkinState& state) noexcept;

}  // namespace pawvella
