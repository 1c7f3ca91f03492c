// Binds the pet window's commands and the readers of their record arguments.
#pragma once

#include "commands/command_registry.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

// A hit rectangle: {x, y, w, h} numbers, or the array [x, y, w, h].
ReadResult<HitRect> read_hit_rect(const ArgJson& value, const ArgsDocument& document);
// {collapsed, expanded}, each a hit rectangle or null, or the array [collapsed, expanded].
ReadResult<LockButtonRects> read_lock_button_rects(const ArgJson& value, const ArgsDocument& document);

void bind_window_ctl_commands(CommandRegistry& registry);

}  // namespace pawvella
