/*
 * Turns atom names and raw property replies into plain values that outlive the replies they came
 * from. The atoms are requested in one batch and read back in the same order.
 */
#include "platform/linux/x11_connection.h"

#include <cstring>
#include <utility>

namespace pawvella::x11 {

Atoms Atoms::intern(xcb_connection_t* c) {
  static constexpr const char* kNames[] = {
      "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_CURRENT_DESKTOP", "_NET_SHOWING_DESKTOP",
      "_NET_WORKAREA", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
      "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
      "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK",
      "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
      "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
      "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_DESKTOP", "_NET_WM_PID", "_NET_FRAME_EXTENTS", "WM_STATE",
      "_NET_RESTACK_WINDOW", "_NET_WM_WINDOW_OPACITY"};
  constexpr size_t kCount = sizeof(kNames) / sizeof(kNames[0]);
  // This checks the count only: a new name has to stand at the same position as its member, or the
  // copy below fills the wrong atom.
  static_assert(sizeof(Atoms) == kCount * sizeof(xcb_atom_t), "one name per atom, in member order");
  xcb_intern_atom_cookie_t cookies[kCount];
  // All requests go out before the first reply is awaited, so the names share about one round
  // trip.
  for (size_t i = 0; i < kCount; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(kNames[i])), kNames[i]);
  xcb_atom_t values[kCount];
  for (size_t i = 0; i < kCount; ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
    values[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  Atoms atoms;
  std::memcpy(&atoms, values, sizeof(values));
  return atoms;
}

std::vector<uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
  // Items of 8 or 16 bits would be misread as 32-bit ones, so such a property counts as empty.
  if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
  // The length is in bytes: 12 bytes give 3 items.
  const int count = xcb_get_property_value_length(reply) / 4;
  return std::vector<uint32_t>(data, data + count);
}

}  // namespace pawvella::x11
