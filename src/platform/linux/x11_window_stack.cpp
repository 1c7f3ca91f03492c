/*
 * Mirrors the state of the top-level windows so that the getters answer from memory. Events only
 * set dirty marks; sync() drains them first, then re-reads the root's properties and the window
 * order, then asks again for the marked parts of each entry. Requests are sent in batches and
 * their replies read in the same order, so many windows share a round trip. Raw values are kept in
 * the entries, and update_derived() turns them into the facts handed out, which lets a desktop
 * switch be applied without asking the server again.
 */
#include "platform/linux/x11_window_stack.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shape.h>

#include <algorithm>
#include <climits>

namespace pawvella::x11 {
namespace {

// A window whose _NET_WM_DESKTOP has this value is on all desktops, so it never counts as being on
// another one.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kWmStateNormal = 1;
constexpr uint32_t kWmStateIconic = 3;

// An atom that could not be interned is NONE, and without the first test it would match a zero
// item in the list.
bool contains(const std::vector<uint32_t>& list, xcb_atom_t atom) {
  return atom != XCB_ATOM_NONE && std::find(list.begin(), list.end(), atom) != list.end();
}

// Edges are summed in 64 bits and then limited: 2147483647 + 10 stays 2147483647 instead of
// overflowing.
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

WindowStack::WindowStack(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms)
    : c_(c), root_(root), atoms_(atoms) {
  // Structure changes of the root itself: the server resizes it when screens or monitors change.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Events are selected before the first sync() reads any state, so a change after that read still
  // arrives as an event.
  xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
  if (const auto* shape = xcb_get_extension_data(c_, &xcb_shape_id); shape && shape->present) {
    has_shape_ = true;
    shape_event_ = shape->first_event;
  }
  if (const auto* res = xcb_get_extension_data(c_, &xcb_res_id); res && res->present) {
    // Asking for client ids by process needs version 1.2 of the extension; with less, a window
    // without _NET_WM_PID keeps pid 0.
    Reply<xcb_res_query_version_reply_t> version(xcb_res_query_version_reply(c_, xcb_res_query_version(c_, 1, 2), nullptr));
    has_res_ = version && (version->server_major > 1 || version->server_minor >= 2);
  }
  if (const auto* randr = xcb_get_extension_data(c_, &xcb_randr_id); randr && randr->present) {
    has_randr_ = true;
    randr_event_ = randr->first_event;
    xcb_randr_select_input(c_, root_,
                           XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                               XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_RESOURCE_CHANGE);
  }
  // Nothing here waits for a reply to the selections above, so they are pushed out explicitly.
  xcb_flush(c_);
}

// Membership in tracked_ is what keeps refresh_root() from dropping a window that the order does
// not list. A repeated call does nothing, and a window already known from the stack keeps its
// entry.
void WindowStack::track(xcb_window_t window) {
  if (window == XCB_WINDOW_NONE || !tracked_.insert(window).second) return;
  if (!entries_.count(window)) adopt(window);
}

// A new entry starts with all dirty bits set, so the next refresh_entries() reads everything about
// it. The events are selected here, ahead of those reads, so that no change falls between the two.
void WindowStack::adopt(xcb_window_t window) {
  entries_[window] = Entry{};
  any_dirty_ = true;
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
  if (has_shape_) xcb_shape_select_input(c_, window, 1);
}

// The window may be a client or the frame around one; an event about a frame is credited to its
// client through frame_to_client_. Other windows are ignored, apart from the map case below.
void WindowStack::mark(xcb_window_t window, uint8_t bits) {
  auto it = entries_.find(window);
  if (it == entries_.end()) {
    auto frame = frame_to_client_.find(window);
    if (frame == frame_to_client_.end()) {
      // A frame not resolved yet: its client's visibility may hang on it.
      if (bits & kMap)
        for (auto& [client, entry] : entries_)
          if (entry.frame == 0 || entry.frame == client) entry.dirty |= kMap | kGeometry, any_dirty_ = true;
      return;
    }
    it = entries_.find(frame->second);
    if (it == entries_.end()) return;
  }
  it->second.dirty |= bits;
  any_dirty_ = true;
}

// Only sets flags and sends no requests, so a burst of events about one window ends in a single
// refresh.
void WindowStack::handle(const xcb_generic_event_t* event) {
  // The top bit marks events sent by another client; without the mask, a ConfigureNotify sent by a
  // window manager would match no case.
  const uint8_t type = event->response_type & 0x7F;
  switch (type) {
    case 0:  // an error (a window that went away meanwhile)
      return;
    case XCB_PROPERTY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      if (e->window == root_) {
        root_dirty_ = true;
      } else {
        mark(e->window, kProps);
      }
      return;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (e->window == root_) {
        screens_changed_ = true;  // a monitor set or removed sends only this
        return;
      }
      mark(e->window, kGeometry);
      // The root's children are the stacking order when no window manager runs, so their order has
      // to be read again. The test on the event window picks the copy reported through the root,
      // not the one from the window itself.
      if (!managed_ && e->event == root_) root_dirty_ = true;  // a restack among the root's children
      return;
    }
    case XCB_MAP_NOTIFY:
      mark(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window, kMap | kGeometry);
      return;
    case XCB_UNMAP_NOTIFY:
      mark(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window, kMap);
      return;
    case XCB_REPARENT_NOTIFY:
      mark(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window, kFrame | kGeometry | kMap);
      return;
    case XCB_CREATE_NOTIFY:
      // Under a window manager, a new window shows up through the client list property instead.
      if (!managed_) root_dirty_ = true;
      return;
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
      if (auto it = entries_.find(e->window); it != entries_.end()) {
        // The entry is only flagged, and facts() answers none from here on. refresh_root() erases
        // it once the order no longer lists it, which also needs it out of tracked_.
        it->second.gone = true;
        tracked_.erase(e->window);
      }
      // The destroyed window may have been a frame, whose id must no longer lead to a client.
      frame_to_client_.erase(e->window);
      if (!managed_) root_dirty_ = true;
      return;
    }
    default:
      break;
  }
  // Extension events are numbered from a base the server assigns, so they cannot be cases of the
  // switch.
  if (has_randr_ && (type == randr_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randr_event_ + XCB_RANDR_NOTIFY)) {
    screens_changed_ = true;
    return;
  }
  if (has_shape_ && type == shape_event_ + XCB_SHAPE_NOTIFY) {
    const auto* e = reinterpret_cast<const xcb_shape_notify_event_t*>(event);
    // Only the input shape decides where the pointer is taken; changes of the other shape kinds
    // are skipped.
    if (e->shape_kind == XCB_SHAPE_SK_INPUT) mark(e->affected_window, kShape);
  }
}

// The order matters: the root refresh can adopt windows and change the current desktop, and the
// entry refresh then reads the new windows and uses that desktop in the same call.
void WindowStack::sync() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
    handle(event);
    std::free(event);
  }
  if (root_dirty_) refresh_root();
  if (any_dirty_) refresh_entries();
}

void WindowStack::refresh_root() {
  // Cleared before asking: a change that arrives during the reads stays queued as an event and
  // sets the flag again at the next sync().
  root_dirty_ = false;
  const xcb_atom_t wanted[] = {atoms_.net_supporting_wm_check, atoms_.net_client_list_stacking,
                               atoms_.net_active_window, atoms_.net_current_desktop, atoms_.net_showing_desktop,
                               atoms_.net_workarea};
  xcb_get_property_cookie_t cookies[6];
  for (size_t i = 0; i < 6; ++i) cookies[i] = ask_property(c_, root_, wanted[i]);
  std::vector<uint32_t> values[6];
  bool stacking_set = false;
  for (size_t i = 0; i < 6; ++i) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, cookies[i], nullptr));
    // Tells a list that is set but empty from one that is missing, as cardinals() returns an empty
    // vector for both. A window manager with no windows yet still counts as one.
    if (i == 1) stacking_set = reply && reply->type != XCB_ATOM_NONE;
    values[i] = cardinals(reply.get());
  }
  const uint32_t previous_desktop = current_desktop_;
  managed_ = !values[0].empty() && stacking_set;
  active_ = values[2].empty() ? 0 : values[2][0];
  current_desktop_ = values[3].empty() ? 0 : values[3][0];
  showing_desktop_ = !values[4].empty() && values[4][0] != 0;
  workarea_ = std::move(values[5]);

  std::vector<xcb_window_t> order;
  if (managed_) {
    order.assign(values[1].begin(), values[1].end());
  } else {
    // The server lists children from bottom to top, the same order as the client list.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
    if (tree) {
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      order.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    // Without a window manager, _NET_ACTIVE_WINDOW may be a leftover, so the value read above is
    // not used.
    active_ = 0;
  }
  for (xcb_window_t window : order)
    if (!entries_.count(window)) adopt(window);
  // Drops entries that are neither listed nor tracked, along with the mapping from their frame.
  for (auto it = entries_.begin(); it != entries_.end();) {
    const bool listed = std::find(order.begin(), order.end(), it->first) != order.end();
    if (!listed && !tracked_.count(it->first)) {
      frame_to_client_.erase(it->second.frame);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  order_ = std::move(order);
  // Which windows are on another desktop depends on the current one, so the facts of all entries
  // are worked out again from the values already held.
  if (previous_desktop != current_desktop_)
    for (auto& [window, entry] : entries_) update_derived(entry);
}

// Works in passes: find the frames, send all requests, read all replies, then look up missing
// process ids. The read pass has to follow the order of the asked list.
void WindowStack::refresh_entries() {
  any_dirty_ = false;
  // The top-level ancestors first: the geometry and the frame events depend on them.
  std::vector<std::pair<xcb_window_t, xcb_window_t>> climbing;  // client, window being asked
  for (auto& [window, entry] : entries_)
    if (!entry.gone && (entry.dirty & kFrame)) climbing.emplace_back(window, window);
  // Each round asks one level up for all windows at once. For a client inside a frame, round 0
  // finds the frame as parent, and round 1 finds the root above it and records the frame. A window
  // still climbing after 8 rounds keeps kFrame and is tried again at the next refresh.
  for (int depth = 0; !climbing.empty() && depth < 8; ++depth) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (const auto& [client, at] : climbing) cookies.push_back(xcb_query_tree(c_, at));
    std::vector<std::pair<xcb_window_t, xcb_window_t>> next;
    for (size_t i = 0; i < climbing.size(); ++i) {
      Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, cookies[i], nullptr));
      Entry& entry = entries_[climbing[i].first];
      if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) {
        // The mapping from the former frame goes first, or its events would still reach this
        // client.
        if (entry.frame) frame_to_client_.erase(entry.frame);
        entry.frame = climbing[i].second;
        // A window that is its own top-level ancestor needs no mapping, as mark() finds it
        // directly.
        if (entry.frame != climbing[i].first) frame_to_client_[entry.frame] = climbing[i].first;
        entry.dirty &= static_cast<uint8_t>(~kFrame);
        if (!tree) entry.gone = true;
      } else {
        next.emplace_back(climbing[i].first, tree->parent);
      }
    }
    climbing = std::move(next);
  }

  // The bits are the dirty flags at the time of asking; they tell the read pass which cookies
  // belong to a request and which were left zero.
  struct Asked {
    xcb_window_t window;
    uint8_t bits;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t props[9];
    xcb_shape_get_rectangles_cookie_t shape;
  };
  // The read pass uses these positions as fixed indices, v[0] for WM_STATE up to v[8] for the
  // opacity, so both have to change together.
  const xcb_atom_t prop_atoms[9] = {atoms_.wm_state,       atoms_.net_wm_state,      atoms_.net_wm_window_type,
                                    atoms_.net_wm_desktop, atoms_.net_wm_pid,        XCB_ATOM_WM_CLASS,
                                    atoms_.net_frame_extents, XCB_ATOM_WM_TRANSIENT_FOR, atoms_.net_wm_window_opacity};
  std::vector<Asked> asked;
  for (auto& [window, entry] : entries_) {
    if (entry.gone || !(entry.dirty & (kProps | kGeometry | kMap | kShape))) continue;
    Asked a{};
    a.window = window;
    a.bits = entry.dirty;
    if (a.bits & kMap) a.attributes = xcb_get_window_attributes(c_, window);
    if (a.bits & kGeometry) {
      // A window's own geometry is relative to its parent, often a frame, so the origin is
      // translated to the root and only the size comes from the geometry reply.
      a.origin = xcb_translate_coordinates(c_, window, root_, 0, 0);
      a.geometry = xcb_get_geometry(c_, window);
    }
    if (a.bits & kProps)
      for (size_t i = 0; i < 9; ++i) a.props[i] = xcb_get_property(c_, 0, window, prop_atoms[i], XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    if ((a.bits & kShape) && has_shape_) a.shape = xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_INPUT);
    // Everything asked for is now clean; kFrame stays for a climb that has not finished.
    entry.dirty &= kFrame;
    asked.push_back(a);
  }
  std::vector<xcb_window_t> need_pid;
  for (const Asked& a : asked) {
    Entry& entry = entries_[a.window];
    if (a.bits & kMap) {
      Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(c_, a.attributes, nullptr));
      if (!attributes) entry.gone = true;
      // Viewable means mapped with all ancestors mapped too, so a client inside an unmapped frame
      // does not count.
      entry.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      entry.facts.override_redirect = attributes && attributes->override_redirect;
    }
    if (a.bits & kGeometry) {
      Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c_, a.origin, nullptr));
      Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c_, a.geometry, nullptr));
      if (origin && geometry) {
        // Right and bottom are exclusive: origin (10, 20) with size 300 by 200 gives 10, 20, 310,
        // 220.
        entry.client = {origin->dst_x, origin->dst_y, clamp32(int64_t{origin->dst_x} + geometry->width),
                        clamp32(int64_t{origin->dst_y} + geometry->height)};
      } else {
        entry.gone = true;
      }
    }
    if (a.bits & kProps) {
      std::vector<uint32_t> v[9];
      // WM_CLASS is 8-bit text, for which cardinals() returns nothing, so its presence is noted
      // separately.
      bool set[9];
      for (size_t i = 0; i < 9; ++i) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c_, a.props[i], nullptr));
        set[i] = reply && reply->type != XCB_ATOM_NONE && xcb_get_property_value_length(reply.get()) > 0;
        v[i] = cardinals(reply.get());
      }
      entry.wm_state = v[0].empty() ? 0 : v[0][0];
      entry.net_hidden = contains(v[1], atoms_.net_wm_state_hidden);
      entry.facts.above = contains(v[1], atoms_.net_wm_state_above);
      entry.facts.fullscreen = contains(v[1], atoms_.net_wm_state_fullscreen);
      entry.desktop_type = contains(v[2], atoms_.type_desktop);
      entry.facts.shell = entry.desktop_type || contains(v[2], atoms_.type_dock);
      entry.facts.tool = false;
      for (xcb_atom_t tool : {atoms_.type_utility, atoms_.type_toolbar, atoms_.type_menu, atoms_.type_dropdown_menu,
                              atoms_.type_popup_menu, atoms_.type_tooltip, atoms_.type_notification})
        entry.facts.tool = entry.facts.tool || contains(v[2], tool);
      // A missing value stays unset, so it is not mistaken for desktop 0.
      entry.desktop = v[3].empty() ? std::nullopt : std::optional<uint32_t>(v[3][0]);
      entry.facts.pid = v[4].empty() ? 0 : v[4][0];
      entry.facts.named = set[5] || !v[2].empty();
      for (size_t i = 0; i < 4; ++i) entry.extents[i] = v[6].size() == 4 ? v[6][i] : 0;
      entry.transient_for = v[7].empty() ? 0 : v[7][0];
      // The opacity is a 32-bit fraction, and its top byte is kept: 0x80000000 becomes 128. Unset
      // means opaque, 255.
      entry.facts.opacity = v[8].empty() ? 255 : static_cast<uint8_t>(v[8][0] >> 24);
      if (entry.facts.pid == 0) need_pid.push_back(a.window);
    }
    if ((a.bits & kShape) && has_shape_) {
      Reply<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(c_, a.shape, nullptr));
      // A shape without rectangles lets the pointer through everywhere. A failed reply does not
      // count as that.
      entry.facts.input_transparent = shape && shape->rectangles_len == 0;
      entry.input_shape.clear();
      if (shape) {
        const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(shape.get());
        for (int i = 0, n = xcb_shape_get_rectangles_rectangles_length(shape.get()); i < n; ++i)
          entry.input_shape.push_back({r[i].x, r[i].y, r[i].x + r[i].width, r[i].y + r[i].height});
      }
    }
    // Runs after all raw fields of the entry are updated, since the facts combine several of them.
    update_derived(entry);
  }
  // Windows without _NET_WM_PID: ask the server which local process owns their connection.
  if (has_res_ && !need_pid.empty()) {
    std::vector<xcb_res_client_id_spec_t> specs;
    for (xcb_window_t window : need_pid) specs.push_back({window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID});
    Reply<xcb_res_query_client_ids_reply_t> ids(xcb_res_query_client_ids_reply(
        c_, xcb_res_query_client_ids(c_, static_cast<uint32_t>(specs.size()), specs.data()), nullptr));
    if (ids) {
      auto it = xcb_res_query_client_ids_ids_iterator(ids.get());
      for (; it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4) continue;
        const uint32_t pid = *xcb_res_client_id_value_value(it.data);
        // The answer names the owning client by its resource base: match every window it owns.
        const uint32_t base_mask = ~xcb_get_setup(c_)->resource_id_mask;
        // With an id mask of 0x001FFFFF, windows 0x03400007 and 0x0340000A both have the base
        // 0x03400000 and get the same pid.
        const uint32_t client_base = it.data->spec.client & base_mask;
        for (xcb_window_t window : need_pid)
          if ((window & base_mask) == client_base) entries_[window].facts.pid = pid;
      }
    }
  }
}

// Uses only values already held in the entry and the root state, so it can be called again
// whenever either changes.
void WindowStack::update_derived(Entry& entry) const {
  WindowFacts& f = entry.facts;
  f.viewable = entry.viewable && !entry.gone;
  // Under a window manager, a window that is not viewable while WM_STATE still says normal counts
  // as minimised too.
  f.minimised = entry.wm_state == kWmStateIconic || entry.net_hidden ||
                (managed_ && !entry.viewable && entry.wm_state == kWmStateNormal);
  f.other_desktop = managed_ && entry.desktop && *entry.desktop != kAllDesktops && *entry.desktop != current_desktop_;
  // An empty client rectangle with both sides at 0 gives no rect, and the input region then stays
  // empty as well.
  if (entry.client.empty() && entry.client.left == 0 && entry.client.right == 0) {
    f.rect.reset();
  } else {
    // The extents come as left, right, top, bottom, hence the crossed indices. A client at 100,
    // 100, 400, 300 with extents 4, 4, 24, 4 gives 96, 76, 404, 304.
    f.rect = ScreenRect{clamp32(int64_t{entry.client.left} - entry.extents[0]),
                        clamp32(int64_t{entry.client.top} - entry.extents[2]),
                        clamp32(int64_t{entry.client.right} + entry.extents[1]),
                        clamp32(int64_t{entry.client.bottom} + entry.extents[3])};
  }
  f.input_region.clear();
  const int64_t w = entry.client.width(), h = entry.client.height();
  // The region stays empty when a single rectangle covers the whole client, as for a window
  // without an input shape of its own.
  const bool whole = std::any_of(entry.input_shape.begin(), entry.input_shape.end(), [&](const ScreenRect& r) {
    return r.left <= 0 && r.top <= 0 && r.right >= w && r.bottom >= h;
  });
  if (whole || !f.rect) return;
  for (const ScreenRect& r : entry.input_shape) {
    // Only the part over the window takes the pointer.
    const ScreenRect on{std::max(r.left, 0), std::max(r.top, 0), static_cast<int32_t>(std::min<int64_t>(r.right, w)),
                        static_cast<int32_t>(std::min<int64_t>(r.bottom, h))};
    // Moves the clipped part to screen coordinates: in a client at left 50, an input rectangle
    // from -10 to 40 is cut to 0 to 40 and lands at 50 to 90.
    if (!on.empty())
      f.input_region.push_back({clamp32(int64_t{entry.client.left} + on.left), clamp32(int64_t{entry.client.top} + on.top),
                                clamp32(int64_t{entry.client.left} + on.right), clamp32(int64_t{entry.client.top} + on.bottom)});
  }
}

// The order runs from bottom to top, so the first match is the lowest. Windows that are only
// tracked are not considered.
xcb_window_t WindowStack::desktop_window() const {
  for (xcb_window_t window : order_)
    if (auto it = entries_.find(window); it != entries_.end() && !it->second.gone && it->second.desktop_type) return window;
  return 0;
}

// Returns a copy, which stays usable after a later sync() erases the entry.
std::optional<WindowFacts> WindowStack::facts(xcb_window_t window) const {
  auto it = entries_.find(window);
  if (it == entries_.end() || it->second.gone) return std::nullopt;
  return it->second.facts;
}

// Gives 0 both for an unknown window and for one without WM_TRANSIENT_FOR.
xcb_window_t WindowStack::owner(xcb_window_t window) const {
  auto it = entries_.find(window);
  return it == entries_.end() ? 0 : it->second.transient_for;
}

std::optional<ScreenRect> WindowStack::work_area() const {
  // Each desktop has four values, x, y, width and height: desktop 2 uses items 8 to 11, so at
  // least 12 are needed.
  const size_t at = size_t{current_desktop_} * 4;
  if (workarea_.size() < at + 4) return std::nullopt;
  // The position is read as signed, so that a negative one is kept; width and height stay
  // unsigned.
  const int64_t x = static_cast<int32_t>(workarea_[at]), y = static_cast<int32_t>(workarea_[at + 1]);
  return ScreenRect{clamp32(x), clamp32(y), clamp32(x + workarea_[at + 2]), clamp32(y + workarea_[at + 3])};
}

}  // namespace pawvella::x11
