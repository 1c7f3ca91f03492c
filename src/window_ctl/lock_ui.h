// Click-through of a window by label, and the lock-button state sent when it changes outside the loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "window_ctl/window_ctl.h"

namespace pawvella {

// {visible, btnHovered, locked}
nlohmann::ordered_json lock_ui_json(bool visible, bool hovered, bool locked);

// Makes the window click-through (an empty input region) or interactive (the whole window); when it
// becomes interactive after being click-through, its transparent surface is re-applied on the main
// thread. False when the request could not be sent.
bool set_window_click_through(WindowCtlHost& host, WindowSystem& windows, const std::string& label, bool was_applied,
                              bool click_through);

// Gives the pet window its input region: the whole window (none), or only `region` (empty: none of it),
// and keeps what it applied in the state. False when the request could not be sent.
bool set_pet_input_region(WindowSystem& windows, WindowCtlState& state, NativeWindow pet,
                          const std::optional<std::vector<ScreenRect>>& region);

// Sends the lock-button state at once (hidden), making the pet click-through first when it is locked
// or passthrough is in force.
void emit_passthrough_lock_ui(const WindowCtl& ctl, WindowSystem& windows);

}  // namespace pawvella
