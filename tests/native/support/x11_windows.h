// Test support: plain X windows made on a connection of their own, and waits on the window system.
#pragma once

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>

namespace pawvella::testing_support {

class X11Windows {
 public:
  X11Windows() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    static const bool ready = wait_for_window_manager();
    (void)ready;
  }
  ~X11Windows() { xcb_disconnect(c_); }
  xcb_connection_t* connection() const { return c_; }
  xcb_window_t root() const { return root_; }

  // A mapped top-level window at (x, y) of w x h asking for that position; events as given.
  xcb_window_t make(int16_t x, int16_t y, uint16_t w, uint16_t h, bool map = true, bool takes_focus = true,
                    uint32_t events = 0) {
    const xcb_window_t id = xcb_generate_id(c_);
    const uint32_t values[] = {0x808080, events};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, root_, x, y, w, h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Program-specified position and size, so the window manager keeps them.
    uint32_t hints[18] = {};
    hints[0] = (1u << 2) | (1u << 3);
    hints[1] = static_cast<uint32_t>(x), hints[2] = static_cast<uint32_t>(y), hints[3] = w, hints[4] = h;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const uint32_t wm_hints[9] = {1, takes_focus ? 1u : 0u};
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, wm_hints);
    const char cls[] = "probe\0Probe";
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof(cls), cls);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    if (map) xcb_map_window(c_, id);
    xcb_flush(c_);
    return id;
  }
  void set_atom_list(xcb_window_t w, const char* property, const char* value) {
    const xcb_atom_t a = atom(value);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(property), XCB_ATOM_ATOM, 32, 1, &a);
    xcb_flush(c_);
  }
  void empty_input(xcb_window_t w) {
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0, 0, nullptr);
    xcb_flush(c_);
  }
  void unmap(xcb_window_t w) {
    xcb_unmap_window(c_, w);
    xcb_flush(c_);
  }
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
  }
  // The window that got the first button press among the events that arrived within `limit` (0: none).
  // The limit only ends a wait for a press that never comes; a loaded X server may be slow to send it.
  xcb_window_t wait_button_press(std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        const bool press = (e->response_type & 0x7F) == XCB_BUTTON_PRESS;
        const xcb_window_t w = press ? reinterpret_cast<xcb_button_press_event_t*>(e)->event : 0;
        std::free(e);
        if (press) return w;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }
  void drop_events() {
    xcb_flush(c_);
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
  }

 private:
  // A window manager that has just started may drop the map requests of its first moments: map a probe
  // window until it is managed.
  bool wait_for_window_manager() {
    const xcb_window_t probe = make(0, 0, 10, 10, false);
    const xcb_atom_t wm_state = atom("WM_STATE");
    for (int attempt = 0; attempt < 50; ++attempt) {
      xcb_map_window(c_, probe);
      xcb_flush(c_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, probe, wm_state, XCB_GET_PROPERTY_TYPE_ANY, 0, 2), nullptr);
      const bool managed = reply && reply->type != XCB_ATOM_NONE;
      std::free(reply);
      if (managed) break;
    }
    xcb_destroy_window(c_, probe);
    xcb_flush(c_);
    return true;
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
};

// Runs a shell command, answers whether it succeeded.
inline bool sh(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool wait_for(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace pawvella::testing_support
