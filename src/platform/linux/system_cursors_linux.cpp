#include "platform/linux/system_cursors_linux.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrender.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "util/thread.h"

namespace pawvella {
namespace {

struct RoleNames {
  std::string_view role;
  std::vector<const char*> names;  // the cursor names applications load for this role
};

// The first name is the one the user's theme is read from. Never destroyed: the cursor watch thread of
// the process's cursors can still read it while the process exits.
const std::vector<RoleNames>& role_names() {
  static const auto* table = new std::vector<RoleNames>{
      {"pointer", {"left_ptr", "default", "arrow", "top_left_arrow"}},
      {"text", {"xterm", "text", "ibeam"}},
      {"busy", {"watch", "wait"}},
      {"cross", {"crosshair", "cross", "tcross"}},
      {"alternate", {"sb_up_arrow", "up-arrow", "center_ptr"}},
      {"hand", {"pencil", "draft"}},
      {"dgn1", {"size_fdiag", "bd_double_arrow", "nwse-resize"}},
      {"dgn2", {"size_bdiag", "fd_double_arrow", "nesw-resize"}},
      {"horz", {"sb_h_double_arrow", "size_hor", "ew-resize", "col-resize"}},
      {"vert", {"sb_v_double_arrow", "size_ver", "ns-resize", "row-resize"}},
      {"move", {"fleur", "size_all", "move", "all-scroll"}},
      {"unavailable", {"not-allowed", "crossed_circle", "forbidden", "no-drop"}},
      {"link", {"hand2", "pointer", "pointing_hand", "hand1"}},
      {"work", {"left_ptr_watch", "progress", "half-busy"}},
      {"help", {"question_arrow", "help", "whats_this", "left_ptr_help"}},
  };
  return *table;
}

const RoleNames* find_role(std::string_view role) {
  for (const RoleNames& entry : role_names()) {
    if (entry.role == role) return &entry;
  }
  return nullptr;
}

// Bilinear resampling of premultiplied colour to `size` by `size`; the hot-spot follows, inside the image.
CursorImage fit_to_size(const CursorImage& image, uint32_t size) {
  if (image.width == size && image.height == size) return image;
  CursorImage out;
  out.width = size;
  out.height = size;
  out.delay_ms = image.delay_ms;
  out.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  const float scale_x = static_cast<float>(image.width) / static_cast<float>(size);
  const float scale_y = static_cast<float>(image.height) / static_cast<float>(size);
  auto at = [&](int64_t x, int64_t y, int c) -> float {
    x = std::clamp<int64_t>(x, 0, image.width - 1);
    y = std::clamp<int64_t>(y, 0, image.height - 1);
    const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4;
    const float alpha = static_cast<float>(p[3]) / 255.0F;
    return c == 3 ? static_cast<float>(p[3]) : static_cast<float>(p[c]) * alpha;
  };
  for (uint32_t y = 0; y < size; ++y) {
    const float v = (static_cast<float>(y) + 0.5F) * scale_y - 0.5F;
    const float y0 = std::floor(v);
    const float fy = v - y0;
    for (uint32_t x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5F) * scale_x - 0.5F;
      const float x0 = std::floor(u);
      const float fx = u - x0;
      const auto ix = static_cast<int64_t>(x0);
      const auto iy = static_cast<int64_t>(y0);
      float value[4];
      for (int c = 0; c < 4; ++c) {
        value[c] = at(ix, iy, c) * (1 - fx) * (1 - fy) + at(ix + 1, iy, c) * fx * (1 - fy) +
                   at(ix, iy + 1, c) * (1 - fx) * fy + at(ix + 1, iy + 1, c) * fx * fy;
      }
      uint8_t* o = out.rgba.data() + (static_cast<size_t>(y) * size + x) * 4;
      const float alpha = value[3] / 255.0F;
      for (int c = 0; c < 3; ++c) {
        o[c] = alpha > 0 ? static_cast<uint8_t>(std::clamp(std::round(value[c] / alpha), 0.0F, 255.0F)) : 0;
      }
      o[3] = static_cast<uint8_t>(std::clamp(std::round(value[3]), 0.0F, 255.0F));
    }
  }
  out.hotspot_x = std::min(size - 1, static_cast<uint32_t>(static_cast<float>(image.hotspot_x) / scale_x));
  out.hotspot_y = std::min(size - 1, static_cast<uint32_t>(static_cast<float>(image.hotspot_y) / scale_y));
  return out;
}

XcursorPixel premultiplied_argb(const uint8_t* p) {
  const uint32_t a = p[3];
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul(p[0]) << 16 | mul(p[1]) << 8 | mul(p[2]);
}

CursorImage from_xcursor(const XcursorImage& image) {
  CursorImage out;
  out.width = image.width;
  out.height = image.height;
  out.hotspot_x = std::min(image.xhot, image.width - 1);
  out.hotspot_y = std::min(image.yhot, image.height - 1);
  out.delay_ms = image.delay;
  out.rgba.reserve(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
    const XcursorPixel pixel = image.pixels[i];
    const uint32_t a = pixel >> 24;
    auto unmul = [a](uint32_t c) { return static_cast<uint8_t>(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0); };
    out.rgba.insert(out.rgba.end(), {unmul(pixel >> 16 & 0xFF), unmul(pixel >> 8 & 0xFF), unmul(pixel & 0xFF),
                                     static_cast<uint8_t>(a)});
  }
  return out;
}

// Stops, when the process exits, the watch threads of cursors still alive then (the app keeps its cursors
// for the process): a thread still in Xlib while the libraries' own teardown runs makes the exit crash.
// Only the process that made them stops them: a forked child has their records but not their threads.
class ExitStops {
 public:
  static ExitStops& get() {
    static auto* self = new ExitStops;  // never destroyed: used from the exit handler
    return *self;
  }

  void add(const void* key, std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    if (!registered_) registered_ = std::atexit([] { ExitStops::get().run(); }) == 0;
    stops_[key] = {::getpid(), std::move(stop)};
  }

  void remove(const void* key) {
    std::lock_guard lock(mutex_);
    stops_.erase(key);
  }

 private:
  // Under the lock: an object being destroyed meanwhile waits in `remove` until its thread was stopped
  // here, so a watch thread is never stopped twice at once.
  void run() {
    std::lock_guard lock(mutex_);
    const pid_t self = ::getpid();
    for (auto& [key, stop] : stops_) {
      if (stop.first == self) stop.second();
    }
    stops_.clear();
  }

  std::mutex mutex_;
  bool registered_ = false;
  std::map<const void*, std::pair<pid_t, std::function<void()>>> stops_;
};

class LinuxSystemCursors final : public SystemCursors {
 public:
  // `watcher` is a second connection on which cursors that applications load later are noticed; it may
  // be null.
  LinuxSystemCursors(Display* display, Display* watcher, int fixes_event_base)
      : display_(display), watcher_(watcher), fixes_event_base_(fixes_event_base) {
    // What this connection makes stays in the server after the process ends; restored cursors stay
    // valid, and a pack left by a crash can still be replaced by name at the next start.
    XSetCloseDownMode(display_, RetainPermanent);
    if (watcher_ && ::pipe2(stop_pipe_, O_CLOEXEC) == 0) {
      XFixesSelectCursorInput(watcher_, DefaultRootWindow(watcher_), XFixesDisplayCursorNotifyMask);
      XFlush(watcher_);
      try {
        watch_thread_ = spawn_named("pawvella-cursor-watch", [this] { watch(); });
        ExitStops::get().add(this, [this] { stop_watch(); });
      } catch (const std::system_error&) {
        // Without it only the cursors that exist at apply time change.
      }
    }
  }

  ~LinuxSystemCursors() override {
    ExitStops::get().remove(this);
    stop_watch();
    for (int fd : stop_pipe_) {
      if (fd >= 0) ::close(fd);
    }
    if (watcher_) XCloseDisplay(watcher_);
    std::lock_guard lock(mutex_);
    XCloseDisplay(display_);
  }

  CursorHandle create_cursor(std::span<const CursorImage> images, uint32_t size) override {
    if (images.empty() || size == 0) return 0;
    std::vector<CursorImage> fitted;
    for (const CursorImage& image : images) {
      if (image.width == 0 || image.height == 0 || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        return 0;
      }
      fitted.push_back(fit_to_size(image, size));
    }
    std::lock_guard lock(mutex_);
    return keep(std::move(fitted));
  }

  bool set_system_cursor(std::string_view role, CursorHandle cursor) override {
    std::lock_guard lock(mutex_);
    return install(role, cursor);
  }

  void destroy_cursor(CursorHandle cursor) override {
    std::lock_guard lock(mutex_);
    images_.erase(cursor);
  }

  CursorHandle copy_user_cursor(std::string_view role) override {
    std::lock_guard lock(mutex_);
    return load_theme(role);
  }

  CursorHandle copy_cursor(CursorHandle cursor) override {
    std::lock_guard lock(mutex_);
    auto found = images_.find(cursor);
    if (found == images_.end()) return 0;
    const CursorHandle copy = keep(found->second.images);
    images_[copy].by_name = found->second.by_name;
    return copy;
  }

  void reload_user_scheme() override {
    std::lock_guard lock(mutex_);
    reload_theme();
  }

  void reload_user_scheme_nonblocking() noexcept override {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock.owns_lock()) reload_theme();
  }

  DisplayedCursor displayed_cursor() override {
    std::lock_guard lock(mutex_);
    DisplayedCursor shown;
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (!image) return shown;
    shown.showing = true;
    const std::string_view name = image->name ? image->name : "";
    for (const RoleNames& entry : role_names()) {
      if (std::find(entry.names.begin(), entry.names.end(), name) != entry.names.end()) {
        shown.role = std::string(entry.role);
        break;
      }
    }
    XFree(image);
    return shown;
  }

 private:
  CursorHandle keep(std::vector<CursorImage> images) {
    const CursorHandle handle = next_++;
    images_[handle].images = std::move(images);
    return handle;
  }

  // One server cursor carrying `name`; animated when there are several images.
  Cursor make_named_cursor(const std::vector<CursorImage>& images, const char* name) {
    std::vector<XAnimCursor> frames;
    for (const CursorImage& image : images) {
      XcursorImage* xi = XcursorImageCreate(static_cast<int>(image.width), static_cast<int>(image.height));
      if (!xi) break;
      // An unset or outside hot-spot makes the server refuse the cursor.
      xi->xhot = std::min(image.hotspot_x, image.width - 1);
      xi->yhot = std::min(image.hotspot_y, image.height - 1);
      xi->delay = image.delay_ms;
      for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i) {
        xi->pixels[i] = premultiplied_argb(image.rgba.data() + i * 4);
      }
      const Cursor frame = XcursorImageLoadCursor(display_, xi);
      XcursorImageDestroy(xi);
      if (!frame) break;
      // Frames carry the name too, so the displayed cursor is known in the middle of an animation.
      XFixesSetCursorName(display_, frame, name);
      frames.push_back({frame, image.delay_ms});
    }
    if (frames.size() != images.size() || frames.empty()) {
      for (const XAnimCursor& frame : frames) XFreeCursor(display_, frame.cursor);
      return None;
    }
    if (frames.size() == 1) return frames.front().cursor;
    const Cursor animated = XRenderCreateAnimCursor(display_, static_cast<int>(frames.size()), frames.data());
    for (const XAnimCursor& frame : frames) XFreeCursor(display_, frame.cursor);
    if (animated) XFixesSetCursorName(display_, animated, name);
    return animated;
  }

  // An application loaded a cursor after the apply (a new window, a fresh theme load): X11 replaces only
  // cursors that exist, so the pack's cursor of that name is put over it again.
  void watch() {
    const int x_fd = ConnectionNumber(watcher_);
    while (true) {
      while (XPending(watcher_) > 0) {
        XEvent event;
        XNextEvent(watcher_, &event);
        if (event.type != fixes_event_base_ + XFixesCursorNotify) continue;
        const Atom name_atom = reinterpret_cast<const XFixesCursorNotifyEvent&>(event).cursor_name;
        if (name_atom == None) continue;
        if (char* name = XGetAtomName(watcher_, name_atom)) {
          reassert(name);
          XFree(name);
        }
      }
      pollfd fds[2] = {{x_fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0 || (fds[0].revents & (POLLHUP | POLLERR)) != 0) return;
    }
  }

  void stop_watch() {
    if (!watch_thread_.joinable()) return;
    const char stop = 1;
    (void)!::write(stop_pipe_[1], &stop, 1);
    watch_thread_.join();
  }

  void reassert(std::string_view name) {
    std::lock_guard lock(mutex_);
    for (const RoleNames& entry : role_names()) {
      for (size_t i = 0; i < entry.names.size(); ++i) {
        if (entry.names[i] != name) continue;
        auto found = installed_.find(std::string(entry.role));
        if (found == installed_.end() || user_roles_.count(found->first) || i >= found->second.size()) return;
        // Cursors already ours are skipped by the server, so this settles after one round.
        XFixesChangeCursorByName(display_, found->second[i], entry.names[i]);
        XFlush(display_);
        return;
      }
    }
  }

  bool install(std::string_view role, CursorHandle cursor) {
    const RoleNames* entry = find_role(role);
    auto found = images_.find(cursor);
    if (!entry || found == images_.end()) return false;
    std::vector<Cursor> made;
    for (const char* name : entry->names) {
      const auto own = found->second.by_name.find(name);
      const Cursor named = make_named_cursor(own == found->second.by_name.end() ? found->second.images : own->second, name);
      if (!named) {
        for (Cursor c : made) XFreeCursor(display_, c);
        XSync(display_, False);
        return false;
      }
      made.push_back(named);
    }
    // Every window and cursor that carries one of the names now shows the new cursor.
    for (size_t i = 0; i < made.size(); ++i) XFixesChangeCursorByName(display_, made[i], entry->names[i]);
    auto& previous = installed_[std::string(role)];
    for (Cursor c : previous) XFreeCursor(display_, c);
    previous = std::move(made);
    XSync(display_, False);
    images_.erase(found);
    user_roles_.erase(std::string(role));
    return true;
  }

  // The theme's cursor for each name of the role; names the theme lacks get the role's first one.
  CursorHandle load_theme(std::string_view role) {
    const RoleNames* entry = find_role(role);
    if (!entry) return 0;
    const char* theme = XcursorGetTheme(display_);
    const int size = XcursorGetDefaultSize(display_);
    Stored stored;
    for (const char* name : entry->names) {
      XcursorImages* loaded = XcursorLibraryLoadImages(name, theme, size);
      if (!loaded) continue;
      std::vector<CursorImage> images;
      for (int i = 0; i < loaded->nimage; ++i) images.push_back(from_xcursor(*loaded->images[i]));
      XcursorImagesDestroy(loaded);
      if (images.empty()) continue;
      if (stored.images.empty()) stored.images = images;
      stored.by_name.emplace(name, std::move(images));
    }
    if (stored.images.empty()) return 0;
    const CursorHandle handle = next_++;
    images_[handle] = std::move(stored);
    return handle;
  }

  void reload_theme() {
    for (const RoleNames& entry : role_names()) {
      CursorHandle cursor = load_theme(entry.role);
      if (!cursor) continue;
      if (install(entry.role, cursor)) {
        user_roles_.insert(std::string(entry.role));  // the theme's own; later loads need no help
      } else {
        images_.erase(cursor);
      }
    }
  }

  Display* const display_;
  Display* const watcher_;
  const int fixes_event_base_;
  int stop_pipe_[2] = {-1, -1};
  std::thread watch_thread_;
  std::set<std::string> user_roles_;
  std::mutex mutex_;
  CursorHandle next_ = 1;
  // A cursor kept on the client side until it is installed: the same images for every name of a role,
  // or each name's own (the theme's).
  struct Stored {
    std::vector<CursorImage> images;
    std::map<std::string, std::vector<CursorImage>, std::less<>> by_name;
  };
  std::map<CursorHandle, Stored> images_;
  std::map<std::string, std::vector<Cursor>> installed_;  // per role, one server cursor per name
};

}  // namespace

std::unique_ptr<SystemCursors> make_linux_system_cursors(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    XCloseDisplay(display);
    return nullptr;
  }
  Display* watcher = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  return std::make_unique<LinuxSystemCursors>(display, watcher, event_base);
}

}  // namespace pawvella
