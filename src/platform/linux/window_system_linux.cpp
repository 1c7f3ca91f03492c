/*
 * Answers questions about windows, pointer and monitors over one X connection of its own, and
 * sends window changes on it. Window queries first sync the shared WindowStack and then read from
 * it, while pointer and input focus are asked of the server directly. Changes go out as server
 * requests or as client messages to the window manager, and their result tells that the connection
 * still works, not that the change took effect. The constructor finds out which extensions the
 * server has, and later calls choose their way by those flags.
 */
#include "platform/linux/window_system_linux.h"

#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <unordered_map>

#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_window_stack.h"
#include "platform/screen_scales.h"

namespace pawvella {
namespace {

using x11::Reply;

constexpr uint32_t kSourcePager = 2;  // EWMH source indication: a pager or tool acting for the user
constexpr uint32_t kVirtualCorePointer = 2;

// Rectangles that do not meet give crossed edges: spans 0..100 and 150..200 yield left 150 and
// right 100. Such a result is replaced by a default ScreenRect.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.empty() ? ScreenRect{} : r;
}

class LinuxWindowSystem final : public WindowSystem {
 public:
  // Takes over the connection, which the destructor closes.
  LinuxWindowSystem(xcb_connection_t* c, xcb_window_t root)
      : c_(c), root_(root), atoms_(x11::Atoms::intern(c)), stack_(c, root, atoms_) {
    if (const auto* xi = xcb_get_extension_data(c_, &xcb_input_id); xi && xi->present) {
      // Presence alone is not enough, as a server may offer only XInput 1. The query also
      // announces the version this client speaks, which XInput 2 expects before its other
      // requests.
      Reply<xcb_input_xi_query_version_reply_t> v(
          xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 0), nullptr));
      has_xi_ = v && v->major_version >= 2;
    }
    if (const auto* randr = xcb_get_extension_data(c_, &xcb_randr_id); randr && randr->present) {
      Reply<xcb_randr_query_version_reply_t> v(
          xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr));
      // The monitor requests came with RandR 1.5, so 1.4 leaves the flag false and read_screens
      // uses the root's size.
      has_monitors_ = v && (v->major_version > 1 || v->minor_version >= 5);
    }
    const auto* shape = xcb_get_extension_data(c_, &xcb_shape_id);
    has_shape_ = shape && shape->present;
  }
  ~LinuxWindowSystem() override { xcb_disconnect(c_); }

  std::optional<PointerState> pointer() override {
    PointerState state;
    if (has_xi_) {
      Reply<xcb_input_xi_query_pointer_reply_t> p(
          xcb_input_xi_query_pointer_reply(c_, xcb_input_xi_query_pointer(c_, root_, kVirtualCorePointer), nullptr));
      if (!p) return std::nullopt;
      // Root coordinates are 16.16 fixed point; the integer part is the pixel.
      state.position = {p->root_x >> 16, p->root_y >> 16};
      const uint32_t* buttons = xcb_input_xi_query_pointer_buttons(p.get());
      // XInput 2 numbers the bits by button, so button 1 is bit 1 and bit 0 stays unused: a mask
      // of 0x2 is left, 0x8 is right. The list may have no words at all, hence the length test
      // before reading the first.
      const uint32_t mask = p->buttons_len > 0 ? buttons[0] : 0;
      state.left = mask & (1u << 1);
      state.middle = mask & (1u << 2);
      state.right = mask & (1u << 3);
      return state;
    }
    // The core protocol gives whole pixels and has its own button masks, so neither the shift nor
    // the bit numbers above apply.
    Reply<xcb_query_pointer_reply_t> p(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
    if (!p) return std::nullopt;
    state.position = {p->root_x, p->root_y};
    state.left = p->mask & XCB_BUTTON_MASK_1;
    state.middle = p->mask & XCB_BUTTON_MASK_2;
    state.right = p->mask & XCB_BUTTON_MASK_3;
    return state;
  }

  NativeWindow foreground() override {
    stack_.sync();
    // Under a window manager its active window is the answer; the input focus is asked only
    // without one.
    if (stack_.managed()) return stack_.active_window();
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == root_ || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
      return kNoWindow;
    // The focus may sit on a child; the stack holds top-level windows.
    xcb_window_t at = focus->focus;
    // Every step up is a round trip to the server, so the climb ends after 16 windows, and a focus
    // nested deeper counts as no window.
    for (int depth = 0; depth < 16; ++depth) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, at), nullptr));
      if (!tree) return kNoWindow;
      if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return at;
      at = tree->parent;
    }
    return kNoWindow;
  }

  std::optional<WindowFacts> facts(NativeWindow window) override {
    if (window == kNoWindow) return std::nullopt;
    stack_.sync();
    auto found = stack_.facts(window);
    // A window outside the stacking order gets one more chance: it is tracked, synced and looked
    // up again. One that is in the order but has no facts gives nullopt at once.
    if (!found && !tracked(window)) {
      stack_.track(window);
      stack_.sync();
      found = stack_.facts(window);
    }
    return found;
  }

  bool walk_above(NativeWindow window, size_t limit,
                  const std::function<bool(NativeWindow, const WindowFacts&)>& visit) override {
    stack_.sync();
    const auto& order = stack_.order();
    // The order runs from bottom to top, so the windows after this one are those above it.
    auto at = std::find(order.begin(), order.end(), window);
    if (at == order.end()) return false;
    size_t seen = 0;
    // The limit counts windows passed, not visits: with a limit of 3 and one window without facts,
    // visit runs at most twice.
    for (auto it = std::next(at); it != order.end() && seen < limit; ++it, ++seen) {
      auto f = stack_.facts(*it);
      if (!f) continue;
      if (!visit(*it, *f)) break;
    }
    // False is kept for a window missing from the order; a visitor that stops early still gives
    // true.
    return true;
  }

  void walk_from_top(size_t limit, const std::function<bool(NativeWindow, const WindowFacts&)>& visit) override {
    stack_.sync();
    const auto& order = stack_.order();
    size_t seen = 0;
    // Walks backwards because the topmost window is last. Windows without facts use up the limit
    // here too.
    for (auto it = order.rbegin(); it != order.rend() && seen < limit; ++it, ++seen) {
      auto f = stack_.facts(*it);
      if (!f) continue;
      if (!visit(*it, *f)) break;
    }
  }

  NativeWindow owner(NativeWindow window) override {
    // Also syncs the stack and starts tracking a window not seen before, so that its owner can be
    // looked up below.
    if (!facts(window)) return kNoWindow;
    return stack_.owner(window);
  }

  NativeWindow desktop_window() override {
    stack_.sync();
    return stack_.desktop_window();
  }

  std::vector<MonitorInfo> monitors() override {
    stack_.sync();
    // The server's monitor list is asked again only after it reported a change.
    if (stack_.take_screens_changed() || screens_.empty()) screens_ = read_screens();
    // A copy, so the cache keeps only what the server reported; work areas and scales are worked
    // out anew on each call, since they can change without a screen change.
    std::vector<MonitorInfo> list = screens_;
    const auto area = stack_.work_area();
    for (MonitorInfo& m : list) {
      // One area is cut to each monitor: with screens at 0..1920 and 1920..3840 and an area 3840
      // wide ending at 1040, both get a work rectangle with bottom 1040.
      m.work = area ? intersect(m.bounds, *area) : m.bounds;
      // A monitor wholly outside the area gets its full bounds instead of an empty rectangle.
      if (m.work.empty()) m.work = m.bounds;
      m.scale = published_screen_scale(m.name);
    }
    return list;
  }

  bool showing_desktop() override {
    stack_.sync();
    return stack_.showing_desktop();
  }

  uint32_t own_pid() const override { return static_cast<uint32_t>(::getpid()); }

  bool set_click_through(NativeWindow window, bool click_through) override {
    if (!has_shape_ || window == kNoWindow) return false;
    // An empty list makes an empty input shape, so clicks reach whatever lies beneath the window.
    if (click_through) return set_input_region(window, {});
    // no input shape: the whole window again
    xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
    return sent();
  }

  bool set_input_region(NativeWindow window, const std::vector<ScreenRect>& rects) override {
    if (!has_shape_ || window == kNoWindow) return false;
    std::vector<xcb_rectangle_t> shape;
    shape.reserve(rects.size());
    for (const ScreenRect& r : rects) {
      // The protocol's rectangles have 16-bit fields. A span of -10..50 becomes 0..50, and
      // 40000..41000 collapses to 32767..32767 and is dropped below. Clamping right and bottom
      // from left and top keeps the sizes from going negative.
      const int32_t left = std::clamp<int32_t>(r.left, 0, INT16_MAX), top = std::clamp<int32_t>(r.top, 0, INT16_MAX);
      const int32_t right = std::clamp<int32_t>(r.right, left, INT16_MAX);
      const int32_t bottom = std::clamp<int32_t>(r.bottom, top, INT16_MAX);
      if (right > left && bottom > top)
        shape.push_back({static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<uint16_t>(right - left),
                         static_cast<uint16_t>(bottom - top)});
    }
    // Replaces the former input shape as a whole. UNSORTED lets the rectangles come in any order
    // and overlap; with none left the window takes no clicks.
    xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(shape.size()), shape.data());
    return sent();
  }

  bool move_window(NativeWindow window, ScreenPoint outer) override {
    if (window == kNoWindow) return false;
    // Negative positions keep their bit pattern through the cast, -5 becoming 0xFFFFFFFB, and the
    // server reads the low 16 bits as signed.
    const uint32_t values[] = {static_cast<uint32_t>(outer.x), static_cast<uint32_t>(outer.y)};
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    return sent();
  }

  bool set_state(NativeWindow window, WindowStateFlag flag, bool on) override {
    if (window == kNoWindow) return false;
    // A flag that is neither kAbove nor kBelow ends up as skip-taskbar.
    const xcb_atom_t atom = flag == WindowStateFlag::kAbove   ? atoms_.net_wm_state_above
                            : flag == WindowStateFlag::kBelow ? atoms_.net_wm_state_below
                                                              : atoms_.net_wm_state_skip_taskbar;
    // One message can change two states, so the pager entry goes and returns together with the
    // taskbar entry. 0 means there is no second state.
    const xcb_atom_t second = flag == WindowStateFlag::kSkipTaskbar ? atoms_.net_wm_state_skip_pager : 0;
    // The first value is the EWMH action, 1 to add the state and 0 to remove it.
    return client_message(window, atoms_.net_wm_state, {on ? 1u : 0u, atom, second, kSourcePager, 0});
  }

  bool restack(NativeWindow window, NativeWindow sibling, bool above) override {
    if (window == kNoWindow) return false;
    stack_.sync();
    // A window manager decides the stacking itself, so it is asked by message, with 0 for above
    // and 1 for below. Without one the server is told directly.
    if (stack_.managed())
      return client_message(window, atoms_.net_restack_window, {kSourcePager, sibling, above ? 0u : 1u, 0, 0});
    const uint32_t mode = above ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
    // Without a sibling the mode alone is sent, which raises the window over all its siblings or
    // lowers it beneath them. A sibling that is no window would make the server reject the
    // request.
    if (sibling == kNoWindow) {
      xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    } else {
      // The values must follow the order of the mask bits, lowest first: sibling, then stack mode.
      const uint32_t values[] = {sibling, mode};
      xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    return sent();
  }

  bool restore_without_focus(NativeWindow window) override {
    if (window == kNoWindow) return false;
    stack_.sync();
    // Under a window manager a map request does nothing for a window that show-desktop hid; an
    // activation from a pager brings it back (and a window that refuses focus does not get it).
    if (stack_.managed()) return client_message(window, atoms_.net_active_window, {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_map_window(c_, window);
    return sent();
  }

  void flush() override { xcb_flush(c_); }

 private:
  std::vector<MonitorInfo> read_screens() {
    std::vector<MonitorInfo> list;
    if (has_monitors_) {
      Reply<xcb_randr_get_monitors_reply_t> reply(
          xcb_randr_get_monitors_reply(c_, xcb_randr_get_monitors(c_, root_, 1), nullptr));
      if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
          MonitorInfo m;
          // Right and bottom are exclusive: x 1920 with width 1920 gives 1920..3840.
          m.bounds = {it.data->x, it.data->y, it.data->x + it.data->width, it.data->y + it.data->height};
          m.primary = it.data->primary;
          m.name = atom_name(it.data->name);
          list.push_back(std::move(m));
        }
      }
    }
    // Reached without RandR 1.5, on a failed reply and on an empty monitor list. It makes sure
    // that the list has an entry, which front() below relies on.
    if (list.empty()) {
      // The setup's size is the one from connecting; the root's geometry follows resizes.
      Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, root_), nullptr));
      const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
      MonitorInfo m;
      m.bounds = {0, 0, root ? root->width : screen->width_in_pixels, root ? root->height : screen->height_in_pixels};
      m.primary = true;
      list.push_back(m);
    }
    if (std::none_of(list.begin(), list.end(), [](const MonitorInfo& m) { return m.primary; })) list.front().primary = true;
    return list;
  }

  // xcb holds requests in a buffer until flushed. A request the server rejects, say for a window
  // already gone, does not make this false; only a broken connection does.
  bool sent() {
    xcb_flush(c_);
    return xcb_connection_has_error(c_) == 0;
  }

  bool tracked(NativeWindow window) const {
    const auto& order = stack_.order();
    return std::find(order.begin(), order.end(), window) != order.end();
  }

  bool client_message(NativeWindow window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    x11::send_client_message(c_, root_, window, type, data);
    return sent();
  }

  std::string atom_name(xcb_atom_t atom) {
    if (auto it = names_.find(atom); it != names_.end()) return it->second;
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr));
    // The name in the reply has no terminating null, so its length must be passed along.
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get())) : "";
    names_[atom] = name;
    return name;
  }

  // The order of these members matters: atoms_ is built from the connection, and stack_ from the
  // connection, the root and atoms_.
  xcb_connection_t* c_;
  xcb_window_t root_;
  x11::Atoms atoms_;
  x11::WindowStack stack_;
  bool has_xi_ = false;
  bool has_monitors_ = false;
  bool has_shape_ = false;
  std::unordered_map<xcb_atom_t, std::string> names_;
  std::vector<MonitorInfo> screens_;  // bounds, primary and name as last read
};

}  // namespace

std::unique_ptr<WindowSystem> open_linux_window_system(const std::string& display) {
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen_number);
  // xcb_connect returns an object even when connecting fails, so the error must be asked for, and
  // that object still has to be released.
  if (!c || xcb_connection_has_error(c)) {
    if (c) xcb_disconnect(c);
    return nullptr;
  }
  auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
  // A display such as ":0.1" gives screen number 1, so one step leads to its entry; running out of
  // entries means there is no such screen.
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) {
    xcb_disconnect(c);
    return nullptr;
  }
  return std::make_unique<LinuxWindowSystem>(c, it.data->root);
}

WindowSystemFactory linux_window_system_factory(std::string display) {
  // The factory keeps its own copy of the name and opens a new connection on each call, so windows
  // systems made by it share none.
  return [display = std::move(display)] { return open_linux_window_system(display); };
}

}  // namespace pawvella
