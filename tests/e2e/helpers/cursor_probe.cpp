// Another X client as the tests need one for cursors: a window whose cursor is the theme's cursor of a
// name, under the pointer, and the cursor image the server shows it. Reads lines on stdin:
//   "show" prints "<name> <width>x<height> <xhot>,<yhot> <checksum>" of the displayed cursor;
//   "reload" loads the theme's cursor again, as an application opening a new window does.
// Prints "ready" once the window is up and the pointer is over it.
//   cursor_probe [cursor name]
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

void show(Display* display) {
  XSync(display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    std::printf("none\n");
    return;
  }
  uint64_t sum = 0;
  for (size_t i = 0; i < static_cast<size_t>(image->width) * image->height; ++i) sum = sum * 31 + (image->pixels[i] & 0xFFFFFFFFUL);
  std::printf("%s %ux%u %u,%u %016llx\n", image->name ? image->name : "-", image->width, image->height, image->xhot,
              image->yhot, static_cast<unsigned long long>(sum));
  XFree(image);
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 1 ? argv[1] : "left_ptr";
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 2;
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) return 2;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, 240, 240, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XDefineCursor(display, window, XcursorLibraryLoadCursor(display, name));
  XMapRaised(display, window);
  XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, 120, 120);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "show") {
      XRaiseWindow(display, window);
      XWarpPointer(display, None, RootWindow(display, screen), 0, 0, 0, 0, 120, 120);
      show(display);
    } else if (line == "reload") {
      XDefineCursor(display, window, XcursorLibraryLoadCursor(display, name));
      XSync(display, False);
      std::printf("reloaded\n");
    }
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
