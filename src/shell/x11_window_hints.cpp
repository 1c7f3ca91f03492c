/*
 * Writes and reads window manager hints over Qt's own xcb connection. The setters look up atoms by
 * name, edit the window's property and, when the window is viewable, also send a client message to
 * the root window before flushing. The readers ask the X server afresh and wait for its answer.
 * Without an xcb connection the setters do nothing and the readers answer empty.
 */
#include "shell/x11_window_hints.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

#include "platform/linux/x11_connection.h"

namespace pawvella::x11 {
namespace {

constexpr uint32_t kNetWmStateRemove = 0;
constexpr uint32_t kNetWmStateAdd = 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;

// Waits for a server round trip. The 0 argument lets the server create a name it does not know
// yet, so XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data());
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t value = reply->atom;
  std::free(reply);
  return value;
}

std::string atom_name(xcb_connection_t* connection, xcb_atom_t value) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr);
  if (!reply) return {};
  // The name in the reply has no terminating zero, so its length must be passed.
  std::string name(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

// Takes the first screen's root, whichever screen a window is on.
xcb_window_t root_of(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return xcb_setup_roots_iterator(setup).data->root;
}

std::vector<xcb_atom_t> read_atoms(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  std::vector<xcb_atom_t> atoms;
  // The length counts 32-bit units, so up to 1024 atoms are read.
  auto cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (!reply) return atoms;
  // An unset property is answered with format 0 and no type, which leaves the list empty.
  if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    // The value length is in bytes: 12 bytes make 3 atoms.
    atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return atoms;
}

void send_to_root(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
  x11::send_client_message(connection, root_of(connection), window, type, data);
}

}  // namespace

xcb_connection_t* qt_connection() {
  auto* app = qGuiApp;
  if (!app) return nullptr;
  auto* native = app->nativeInterface<QNativeInterface::QX11Application>();
  return native ? native->connection() : nullptr;
}

bool is_viewable(xcb_connection_t* connection, uint32_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  // Viewable means the window and its ancestors are all mapped. A failed request counts as not
  // viewable.
  const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

void set_net_wm_state(uint32_t window, bool on, std::initializer_list<std::string_view> states) {
  xcb_connection_t* connection = qt_connection();
  if (!connection || window == 0) return;
  const xcb_atom_t net_wm_state = atom(connection, "_NET_WM_STATE");
  std::vector<xcb_atom_t> wanted;
  for (std::string_view name : states) wanted.push_back(atom(connection, name));
  std::vector<xcb_atom_t> atoms = read_atoms(connection, window, net_wm_state);
  // The list read from the window is edited rather than rebuilt, so states not named by the caller
  // stay, and adding one that is present does not duplicate it.
  for (xcb_atom_t value : wanted) {
    const auto found = std::find(atoms.begin(), atoms.end(), value);
    if (on && found == atoms.end()) atoms.push_back(value);
    if (!on && found != atoms.end()) atoms.erase(found);
  }
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, net_wm_state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  // Once a window is mapped, the window manager owns its state and changes it on request, so the
  // property edit alone would not take effect.
  if (is_viewable(connection, window)) {
    // One message carries at most two atoms.
    for (size_t i = 0; i < wanted.size(); i += 2) {
      // Three states take two messages: the first carries atoms 0 and 1, the second atom 2 and a 0
      // for no second atom.
      const uint32_t second = i + 1 < wanted.size() ? wanted[i + 1] : 0;
      send_to_root(connection, window, net_wm_state, {on ? kNetWmStateAdd : kNetWmStateRemove, wanted[i], second, 1, 0});
    }
  }
  // xcb only queues these requests; without the flush they could wait in the buffer.
  xcb_flush(connection);
}

void set_all_workspaces(uint32_t window, bool on) {
  xcb_connection_t* connection = qt_connection();
  if (!connection || window == 0) return;
  const xcb_atom_t desktop = atom(connection, "_NET_WM_DESKTOP");
  if (on) {
    const uint32_t value = kAllDesktops;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &value);
  } else {
    xcb_delete_property(connection, window, desktop);
  }
  // When off, the property is deleted above and a viewable window is asked to go to desktop 0, the
  // first one.
  if (is_viewable(connection, window)) send_to_root(connection, window, desktop, {on ? kAllDesktops : 0u, 1, 0, 0, 0});
  xcb_flush(connection);
}

std::optional<uint32_t> wm_desktop(uint32_t window) {
  xcb_connection_t* connection = qt_connection();
  if (!connection) return std::nullopt;
  auto cookie = xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  std::optional<uint32_t> value;
  // An unset property has format 0 and so gives none; a set one must hold exactly one 4-byte
  // value.
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
    value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return value;
}

std::vector<std::string> net_wm_state_names(uint32_t window) {
  std::vector<std::string> names;
  xcb_connection_t* connection = qt_connection();
  if (!connection) return names;
  for (xcb_atom_t value : read_atoms(connection, window, atom(connection, "_NET_WM_STATE")))
    names.push_back(atom_name(connection, value));
  return names;
}

}  // namespace pawvella::x11
