// Drags files onto a window the way a file manager does, over the X drag-and-drop protocol (version 5):
//   xdnd_drop_files <window id> <x0> <y0> <x1> <y1> <file>...
// enters at root position (x0, y0), moves in steps to (x1, y1) and drops there, serving the files as a
// text/uri-list. Prints "status <accepted>" for each position answer and "finished <accepted>" at the end;
// exits 0 when the drop was delivered (the target answered XdndFinished), 1 when the target refused the
// drag before the drop, 2 on a usage or protocol error.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSteps = 6;
constexpr auto kTimeout = std::chrono::seconds(10);

struct Atoms {
  xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, action_copy, uri_list, targets, stamp;
};

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
  std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr), &std::free);
  return reply ? reply->atom : XCB_ATOM_NONE;
}

// file:// URI of an absolute path, with every byte outside the unreserved set and "/" percent-encoded.
std::string file_uri(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char ch : path) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || std::strchr("-._~/", ch)) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

void send_message(xcb_connection_t* c, xcb_window_t target, xcb_atom_t type, const uint32_t (&data)[5]) {
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = target;
  ev.type = type;
  std::memcpy(ev.data.data32, data, sizeof(data));
  xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
  xcb_flush(c);
}

struct Source {
  xcb_connection_t* c;
  Atoms a;
  xcb_window_t self;
  xcb_window_t target;
  std::string uris;
  xcb_timestamp_t time = XCB_CURRENT_TIME;

  void serve(const xcb_selection_request_event_t* req) {
    xcb_selection_notify_event_t note{};
    note.response_type = XCB_SELECTION_NOTIFY;
    note.time = req->time;
    note.requestor = req->requestor;
    note.selection = req->selection;
    note.target = req->target;
    note.property = req->property == XCB_ATOM_NONE ? req->target : req->property;
    if (req->target == a.uri_list) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, note.property, a.uri_list, 8,
                          static_cast<uint32_t>(uris.size()), uris.data());
    } else if (req->target == a.targets) {
      const xcb_atom_t list[] = {a.targets, a.uri_list};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, req->requestor, note.property, XCB_ATOM_ATOM, 32, 2, list);
    } else {
      note.property = XCB_ATOM_NONE;
    }
    xcb_send_event(c, 0, req->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&note));
    xcb_flush(c);
  }

  // Waits for a client message of `type`, serving selection requests meanwhile; its data, or null on time-out.
  std::unique_ptr<uint32_t[]> wait_for(xcb_atom_t type) {
    const auto end = std::chrono::steady_clock::now() + kTimeout;
    while (std::chrono::steady_clock::now() < end) {
      std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> ev(xcb_poll_for_event(c), &std::free);
      if (!ev) {
        if (xcb_connection_has_error(c)) return nullptr;
        struct timespec pause{0, 5'000'000};
        nanosleep(&pause, nullptr);
        continue;
      }
      const uint8_t kind = ev->response_type & 0x7f;
      if (kind == XCB_SELECTION_REQUEST) {
        serve(reinterpret_cast<xcb_selection_request_event_t*>(ev.get()));
      } else if (kind == XCB_PROPERTY_NOTIFY && type == a.stamp) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev.get());
        std::unique_ptr<uint32_t[]> out(new uint32_t[5]{p->time, 0, 0, 0, 0});
        return out;
      } else if (kind == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev.get());
        if (m->type != type) continue;
        std::unique_ptr<uint32_t[]> out(new uint32_t[5]);
        std::memcpy(out.get(), m->data.data32, 5 * sizeof(uint32_t));
        return out;
      }
    }
    return nullptr;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: %s <window id> <x0> <y0> <x1> <y1> <file>...\n", argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  Source s{c, {}, xcb_generate_id(c), static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0)), {}};
  s.a = {intern(c, "XdndAware"), intern(c, "XdndEnter"), intern(c, "XdndPosition"), intern(c, "XdndStatus"),
         intern(c, "XdndLeave"), intern(c, "XdndDrop"), intern(c, "XdndFinished"), intern(c, "XdndSelection"),
         intern(c, "XdndActionCopy"), intern(c, "text/uri-list"), intern(c, "TARGETS"), intern(c, "PAWVELLA_XDND_STAMP")};
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), x1 = std::atoi(argv[4]), y1 = std::atoi(argv[5]);
  for (int i = 6; i < argc; ++i) s.uris += file_uri(argv[i]) + "\r\n";

  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, s.self, screen->root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
  // A server time stamp for the selection, from a property change on our own window.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, s.self, s.a.stamp, XCB_ATOM_STRING, 8, 0, "");
  xcb_flush(c);
  auto stamp = s.wait_for(s.a.stamp);
  if (!stamp) return 2;
  s.time = stamp[0];
  xcb_set_selection_owner(c, s.self, s.a.selection, s.time);

  send_message(c, s.target, s.a.enter, {s.self, 5u << 24, s.a.uri_list, 0, 0});
  bool accepted = false;
  for (int step = 0; step <= kSteps; ++step) {
    const int x = x0 + (x1 - x0) * step / kSteps;
    const int y = y0 + (y1 - y0) * step / kSteps;
    send_message(c, s.target, s.a.position,
                 {s.self, 0, (static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y & 0xffff), s.time, s.a.action_copy});
    auto status = s.wait_for(s.a.status);
    if (!status) {
      std::fprintf(stderr, "no XdndStatus for the position %d,%d\n", x, y);
      send_message(c, s.target, s.a.leave, {s.self, 0, 0, 0, 0});
      return 2;
    }
    accepted = (status[1] & 1u) != 0;
    std::printf("status %d\n", accepted ? 1 : 0);
    std::fflush(stdout);
  }
  if (!accepted) {
    send_message(c, s.target, s.a.leave, {s.self, 0, 0, 0, 0});
    return 1;
  }
  send_message(c, s.target, s.a.drop, {s.self, 0, s.time, 0, 0});
  auto finished = s.wait_for(s.a.finished);
  if (!finished) {
    std::fprintf(stderr, "no XdndFinished\n");
    return 2;
  }
  const bool done = (finished[1] & 1u) != 0;
  std::printf("finished %d\n", done ? 1 : 0);
  xcb_disconnect(c);
  return 0;
}
