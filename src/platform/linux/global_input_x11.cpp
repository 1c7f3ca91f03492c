#include "platform/linux/global_input_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

namespace pawvella {
namespace {

constexpr size_t kDeviceCacheLimit = 64;

// Xlib's default error handler ends the process. A window read here may vanish at any time, so
// errors on our own connections are ignored; those of other connections go to the handler before.
std::mutex g_displays_mutex;
std::vector<Display*> g_displays;
XErrorHandler g_previous_handler = nullptr;

int ignore_own_errors(Display* display, XErrorEvent* error) {
  {
    std::lock_guard lock(g_displays_mutex);
    if (std::find(g_displays.begin(), g_displays.end(), display) != g_displays.end()) return 0;
  }
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}

void own_display(Display* display, bool own) {
  static std::once_flag installed;
  std::call_once(installed, [] { g_previous_handler = XSetErrorHandler(&ignore_own_errors); });
  std::lock_guard lock(g_displays_mutex);
  if (own)
    g_displays.push_back(display);
  else
    g_displays.erase(std::remove(g_displays.begin(), g_displays.end(), display), g_displays.end());
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct Connection {
  Display* display = nullptr;
  Window root = 0;
  Atom active_window = 0, wm_check = 0, wm_pid = 0, window_type = 0, type_desktop = 0, type_dock = 0;
  int xi_opcode = -1;
  // The raw source follows _NET_ACTIVE_WINDOW through property events, so the sink thread's front-window
  // reads need no round trip. Set while a window manager that keeps that property runs (it is absent,
  // or 0, while no window is active); without one, the input focus is asked each time.
  std::atomic<bool> active_cached{false};
  std::atomic<unsigned long> active_window_value{0};
  explicit Connection(Display* d) : display(d), root(DefaultRootWindow(d)) {
    own_display(d, true);
    active_window = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    wm_check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    window_type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    type_desktop = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    type_dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  }
  ~Connection() {
    XCloseDisplay(display);
    own_display(display, false);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The 32-bit items of a property, at most `limit` of them.
  std::vector<unsigned long> property(Window window, Atom name, Atom type, long limit) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display, window, name, 0, limit, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
  }
};

class X11Queries final : public InputQueries {
 public:
  explicit X11Queries(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

  std::optional<ScreenPoint> cursor() override {
    std::lock_guard lock(mutex_);
    Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(c_->display, c_->root, &root_return, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
    return ScreenPoint{rx, ry};
  }

  bool key_down(uint32_t code) override {
    if (code > 247) return false;
    std::lock_guard lock(mutex_);
    char keys[32] = {};
    XQueryKeymap(c_->display, keys);
    const uint32_t keycode = code + 8;
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
  }

  bool button_down(uint32_t button) override {
    std::lock_guard lock(mutex_);
    int pointer = 0;
    if (!XIGetClientPointer(c_->display, None, &pointer)) return false;
    Window root_return = 0, child = 0;
    double rx = 0, ry = 0, wx = 0, wy = 0;
    XIButtonState buttons{};
    XIModifierState mods{};
    XIGroupState group{};
    if (!XIQueryPointer(c_->display, pointer, c_->root, &root_return, &child, &rx, &ry, &wx, &wy, &buttons, &mods, &group))
      return false;
    const bool down = buttons.mask && int(button / 8) < buttons.mask_len && XIMaskIsSet(buttons.mask, button);
    if (buttons.mask) XFree(buttons.mask);
    return down;
  }

  std::optional<ScreenArea> monitor_at(int32_t x, int32_t y) override {
    std::lock_guard lock(mutex_);
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(c_->display, c_->root, True, &count);
    std::optional<ScreenArea> best;
    double best_distance = std::numeric_limits<double>::infinity();
    for (int i = 0; monitors && i < count; ++i) {
      const XRRMonitorInfo& m = monitors[i];
      if (m.width <= 0 || m.height <= 0) continue;
      const double dx = x < m.x ? m.x - x : (x > m.x + m.width ? x - (m.x + m.width) : 0);
      const double dy = y < m.y ? m.y - y : (y > m.y + m.height ? y - (m.y + m.height) : 0);
      if (const double d = std::hypot(dx, dy); d < best_distance) {
        best_distance = d;
        best = ScreenArea{double(m.x), double(m.y), double(m.width), double(m.height)};
      }
    }
    if (monitors) XRRFreeMonitors(monitors);
    return best;
  }

  ScreenArea primary_screen() override {
    std::lock_guard lock(mutex_);
    int count = 0;
    double w = DisplayWidth(c_->display, DefaultScreen(c_->display));
    double h = DisplayHeight(c_->display, DefaultScreen(c_->display));
    if (XRRMonitorInfo* monitors = XRRGetMonitors(c_->display, c_->root, True, &count)) {
      for (int i = 0; i < count; ++i)
        if (monitors[i].primary) w = monitors[i].width, h = monitors[i].height;
      XRRFreeMonitors(monitors);
    }
    return {0, 0, w < 2 ? 1 : w, h < 2 ? 1 : h};
  }

  NativeWindow foreground() override {
    std::lock_guard lock(mutex_);
    return front_locked();
  }

  ForegroundWindow foreground_details() override {
    std::lock_guard lock(mutex_);
    ForegroundWindow out;
    out.window = front_locked();
    if (out.window == 0) return out;
    if (auto pid = c_->property(Window(out.window), c_->wm_pid, XA_CARDINAL, 1); !pid.empty()) out.pid = uint32_t(pid[0]);
    for (unsigned long type : c_->property(Window(out.window), c_->window_type, XA_ATOM, 16))
      out.shell |= type == c_->type_desktop || type == c_->type_dock;
    return out;
  }

 private:
  NativeWindow front_locked() {
    if (c_->active_cached.load()) return c_->active_window_value.load();
    if (auto active = c_->property(c_->root, c_->active_window, XA_WINDOW, 1); !active.empty() && active[0] != 0)
      return active[0];
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(c_->display, &focus, &revert);
    return focus == None || focus == PointerRoot ? 0 : focus;
  }

  std::shared_ptr<Connection> c_;
  std::mutex mutex_;
};

class X11RawSource final : public RawInputSource {
 public:
  X11RawSource(std::shared_ptr<Connection> c) : c_(std::move(c)), wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion})
      XISetMask(bits, type);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(c_->display, c_->root, &mask, 1);
    // Hierarchy changes are only sent for XIAllDevices.
    unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy, XI_HierarchyChanged);
    XIEventMask all{XIAllDevices, int(sizeof hierarchy), hierarchy};
    XISelectEvents(c_->display, c_->root, &all, 1);
    XSelectInput(c_->display, c_->root, PropertyChangeMask);
    read_active_window();
    XFlush(c_->display);
  }
  ~X11RawSource() override {
    if (wake_ >= 0) ::close(wake_);
  }

  std::optional<RawInputReport> next(std::chrono::milliseconds timeout) override {
    for (;;) {
      while (XPending(c_->display) > 0) {
        XEvent event;
        XNextEvent(c_->display, &event);
        if (auto report = decode(event)) return report;
      }
      pollfd fds[2] = {{ConnectionNumber(c_->display), POLLIN, 0}, {wake_, POLLIN, 0}};
      const int ready = ::poll(fds, 2, int(timeout.count()));
      if (ready <= 0) return std::nullopt;
      if (fds[1].revents & POLLIN) {
        uint64_t value = 0;
        [[maybe_unused]] ssize_t n = ::read(wake_, &value, sizeof value);
        return std::nullopt;
      }
      if (fds[0].revents & (POLLERR | POLLHUP)) return std::nullopt;
      XEventsQueued(c_->display, QueuedAfterReading);
    }
  }

  void interrupt() override {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
  }

 private:
  struct DeviceKind {
    bool absolute = false;
    bool pen = false;
  };

  DeviceKind device_kind(int id) {
    if (auto it = devices_.find(id); it != devices_.end()) return it->second;
    if (devices_.size() >= kDeviceCacheLimit) devices_.clear();
    DeviceKind kind;
    int count = 0;
    if (XIDeviceInfo* info = XIQueryDevice(c_->display, id, &count)) {
      const std::string name = lower(info->name ? info->name : "");
      kind.pen = name.find("pen") != std::string::npos || name.find("stylus") != std::string::npos ||
                 name.find("eraser") != std::string::npos;
      for (int i = 0; i < info->num_classes; ++i) {
        if (info->classes[i]->type != XIValuatorClass) continue;
        const auto* v = reinterpret_cast<const XIValuatorClassInfo*>(info->classes[i]);
        if (v->number == 0) kind.absolute = v->mode == XIModeAbsolute;
        if (v->label != None) {
          char* label = XGetAtomName(c_->display, v->label);
          if (label && std::string(label) == "Abs Pressure") kind.pen = true;
          if (label) XFree(label);
        }
      }
      XIFreeDeviceInfo(info);
    }
    devices_[id] = kind;
    return kind;
  }

  void read_active_window() {
    const auto active = c_->property(c_->root, c_->active_window, XA_WINDOW, 1);
    const bool window_manager = !c_->property(c_->root, c_->wm_check, XA_WINDOW, 1).empty();
    c_->active_window_value.store(active.empty() ? 0 : active[0]);
    c_->active_cached.store(window_manager || (!active.empty() && active[0] != 0));
  }

  std::optional<RawInputReport> decode(XEvent& event) {
    if (event.type == PropertyNotify) {
      if (event.xproperty.atom == c_->active_window || event.xproperty.atom == c_->wm_check) read_active_window();
      return std::nullopt;
    }
    if (event.xcookie.type != GenericEvent || !XGetEventData(c_->display, &event.xcookie)) return std::nullopt;
    std::optional<RawInputReport> out;
    const int type = event.xcookie.evtype;
    if (type == XI_HierarchyChanged) {
      devices_.clear();
    } else {
      const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
      RawInputReport report;
      switch (type) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease:
          if (raw->detail >= 8) {
            report.kind = RawInputReport::Kind::kKey;
            report.code = uint32_t(raw->detail - 8);
            report.press = type == XI_RawKeyPress;
            out = report;
          }
          break;
        case XI_RawButtonPress:
        case XI_RawButtonRelease:
          report.kind = RawInputReport::Kind::kButton;
          report.code = uint32_t(raw->detail);
          report.press = type == XI_RawButtonPress;
          out = report;
          break;
        case XI_RawMotion: {
          report.kind = RawInputReport::Kind::kMotion;
          const double* values = raw->raw_values;
          for (int i = 0; i < raw->valuators.mask_len * 8 && i < 2; ++i) {
            if (!XIMaskIsSet(raw->valuators.mask, i)) continue;
            (i == 0 ? report.dx : report.dy) = *values++;
          }
          const DeviceKind kind = device_kind(raw->sourceid);
          report.absolute = kind.absolute;
          report.pen = kind.pen;
          out = report;
          break;
        }
        default: break;
      }
    }
    XFreeEventData(c_->display, &event.xcookie);
    return out;
  }

  std::shared_ptr<Connection> c_;
  int wake_ = -1;
  std::map<int, DeviceKind> devices_;
};

}  // namespace

std::optional<X11Input> open_x11_input(const std::string& display_name, bool with_raw_source) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return std::nullopt;
  auto connection = std::make_shared<Connection>(display);
  X11Input out;
  if (with_raw_source) {
    int event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &connection->xi_opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success)
      return std::nullopt;
    out.source = std::make_unique<X11RawSource>(connection);
  }
  out.queries = std::make_unique<X11Queries>(connection);
  return out;
}

}  // namespace pawvella
