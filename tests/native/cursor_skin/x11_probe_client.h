// Another X client for cursor tests: a window with a theme cursor under the pointer, and what it sees.
#pragma once

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cursor_skin/system_cursor_set.h"
#include "cursor_skin_test_support.h"
#include "platform/linux/system_cursors_linux.h"

namespace pawvella::testing {

struct Seen {
  std::string name;
  uint32_t width = 0;
  uint32_t xhot = 0;
  uint32_t yhot = 0;
  unsigned long centre = 0;  // premultiplied ARGB
  uint64_t checksum = 0;     // over every pixel
};

// Another application: a window whose cursor is the theme's `cursor_name`, with the pointer over it.
class ProbeClient {
 public:
  explicit ProbeClient(const char* cursor_name = "left_ptr") : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    const int screen = DefaultScreen(display_);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // placed exactly where asked, without the window manager
    window_ = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, 200, 200, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &attributes);
    XDefineCursor(display_, window_, XcursorLibraryLoadCursor(display_, cursor_name));
    XMapRaised(display_, window_);
    XSync(display_, False);
    XWarpPointer(display_, None, RootWindow(display_, screen), 0, 0, 0, 0, 100, 100);
    XSync(display_, False);
  }
  ~ProbeClient() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  std::optional<Seen> seen() {
    XSync(display_, False);
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (!image) return std::nullopt;
    Seen seen{image->name ? image->name : "", image->width, image->xhot, image->yhot,
              image->pixels[(image->height / 2) * image->width + image->width / 2] & 0xFFFFFFFFUL, 0};
    for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i) {
      seen.checksum = seen.checksum * 31 + (image->pixels[i] & 0xFFFFFFFFUL);
    }
    XFree(image);
    return seen;
  }

 private:
  Display* display_;
  Window window_ = 0;
};

// The real cursors of this display, with a fixture's data folder for the cursor files; `set` is null
// when no display can be opened.
struct LinuxCursorSet {
  SkinFixture files;
  std::unique_ptr<SystemCursors> platform = make_linux_system_cursors("");
  std::unique_ptr<SystemCursorSet> set =
      platform ? std::make_unique<SystemCursorSet>(*platform, files.cursor_dir()) : nullptr;
};

}  // namespace pawvella::testing
