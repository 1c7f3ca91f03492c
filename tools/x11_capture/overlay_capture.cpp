// pawvella-overlay-capture FILE.ppm: what the compositor shows, read from its overlay window. A capture
// of the root window returns a 32-bit window's raw pixels, never them blended over what lies beneath.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: pawvella-overlay-capture FILE.ppm\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fputs("cannot open the display\n", stderr);
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const Window overlay = XCompositeGetOverlayWindow(display, root);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, overlay, &attributes);
  XImage* image = XGetImage(display, overlay, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  std::FILE* out = image ? std::fopen(argv[1], "wb") : nullptr;
  if (!out) {
    std::fputs("cannot read the overlay window or write the file\n", stderr);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                    static_cast<unsigned char>(pixel)};
      std::fwrite(rgb, 1, 3, out);
    }
  std::fclose(out);
  XDestroyImage(image);
  XCompositeReleaseOverlayWindow(display, root);
  XCloseDisplay(display);
  return 0;
}
