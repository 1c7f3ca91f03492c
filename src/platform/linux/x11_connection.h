// Small xcb helpers shared by the X11 window code: owned replies, interned atoms, property reads.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace pawvella::x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The atoms the window code reads and sends, interned once per connection.
struct Atoms {
  xcb_atom_t net_client_list_stacking, net_active_window, net_current_desktop, net_showing_desktop,
      net_workarea, net_supporting_wm_check, net_wm_state, net_wm_state_hidden, net_wm_state_above,
      net_wm_state_below, net_wm_state_fullscreen, net_wm_state_skip_taskbar, net_wm_state_skip_pager,
      net_wm_window_type, type_desktop, type_dock, type_utility, type_toolbar, type_menu, type_dropdown_menu,
      type_popup_menu, type_tooltip, type_notification, net_wm_desktop, net_wm_pid, net_frame_extents, wm_state,
      net_restack_window, net_wm_window_opacity;
  static Atoms intern(xcb_connection_t* c);
};

// A property as 32-bit items (atoms, windows, cardinals); empty when unset or of another format.
std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply);

// Asks for a whole 32-bit property (up to 4096 items).
inline xcb_get_property_cookie_t ask_property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
  return xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
}

// Sends a 32-bit client message about `window` to the window manager through the root window.
inline void send_client_message(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                                std::initializer_list<uint32_t> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  size_t i = 0;
  for (uint32_t value : data) event.data.data32[i++] = value;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

}  // namespace pawvella::x11
