// The pet page's setters of the pet window state.
#pragma once

#include <optional>
#include <vector>

#include "window_ctl/window_ctl.h"

namespace pawvella {

// Replaces the whole list; an empty one leaves no hit rectangle.
void update_hit_rects(WindowCtlState& state, std::vector<HitRect> rects);
void update_lock_button_rects(WindowCtlState& state, LockButtonRects rects);
void set_always_on_top(const WindowCtl& ctl, bool enabled);
// True only while game_safe_mode and game_passthrough are both set.
bool get_game_passthrough_state(const WindowCtlState& state);
// Without top_edge_reveal the stored setting stays.
void set_file_drop_flags(WindowCtlState& state, bool recycle, bool shelf, std::optional<bool> top_edge_reveal);
void set_stream_capture_mode(const WindowCtl& ctl, bool enabled);
void set_passthrough_hover_drag(const WindowCtl& ctl, WindowSystem& windows, bool enabled);
// A release is recorded only after a press, and not while dragging is blocked.
void set_pointer_pressed(const WindowCtl& ctl, WindowSystem& windows, bool pressed);
void set_lock_click_through(const WindowCtl& ctl, WindowSystem& windows, bool locked);

}  // namespace pawvella
