// EWMH hints that Qt has no flag for: skip taskbar and pager, and every workspace.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct xcb_connection_t;

namespace pawvella::x11 {

// The connection of the running QGuiApplication on the xcb platform; null elsewhere.
xcb_connection_t* qt_connection();

// Adds or removes _NET_WM_STATE atoms. The property is edited (the window manager reads it when the
// window maps) and, once the window is viewable, the EWMH client message is sent as well, so the hint
// holds whichever side of the map it lands on.
void set_net_wm_state(uint32_t window, bool on, std::initializer_list<std::string_view> states);

// _NET_WM_DESKTOP: 0xFFFFFFFF puts the window on every workspace.
void set_all_workspaces(uint32_t window, bool on);

// The window's _NET_WM_DESKTOP, or none when unset.
std::optional<uint32_t> wm_desktop(uint32_t window);

// The window's _NET_WM_STATE atom names, for tests.
std::vector<std::string> net_wm_state_names(uint32_t window);

}  // namespace pawvella::x11
