/*
 * Lets the user pick one pixel's colour from a frozen copy of the X11 screen, with a magnifying
 * loupe following the pointer. A session opens its own display connection, copies the screen to a
 * server pixmap, reads it back, covers the screen with a window that has the pixmap as background,
 * grabs pointer and keyboard, then runs an event loop until a click, a cancel or the idle limit.
 * Those steps build on each other in that order. The result holds a colour or an error text, and
 * neither for a cancel; the session's destructor releases what had been created.
 */
#include "platform/linux/sampler/screen_color_picker_x11.h"

// Qt first: Xlib's macros (Bool, Status, None) break Qt's headers.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstring>

#include "color_sampler/loupe_geometry.h"

namespace pawvella {
namespace {

constexpr const char* kWindowClass = "PawvellaColorSamplerOverlay_v1";
constexpr const char* kWindowTitle = "Pawvella Color Sampler";
constexpr int kGrabTries = 25;

QRect to_q(const PixelRect& r) { return {r.x, r.y, r.width, r.height}; }

class Session {
 public:
  explicit Session(std::chrono::milliseconds idle) : idle_(idle), font_(QStringLiteral("DejaVu Sans Mono")) {
    font_.setStyleHint(QFont::Monospace);
    font_.setBold(true);
    font_.setPixelSize(15);
  }
  ~Session() { release(); }

  ColorPickResult run() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return fail("无法访问屏幕上下文");
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
    // set_cursor() clamps to 0..width_ - 1, which needs a size of at least 1.
    if (width_ <= 0 || height_ <= 0) return fail("无法读取屏幕尺寸");
    Visual* visual = DefaultVisual(display_, screen);
    const int depth = DefaultDepth(display_, screen);
    // With this layout a pixel value is 0xRRGGBB, which fits QImage's RGB32 without conversion;
    // the capture, the back buffer and the window rely on it.
    if (depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
      return fail("无法创建屏幕像素缓冲");
    if (!freeze(depth)) return fail("无法创建屏幕缓冲上下文");
    if (!capture()) return fail("截取屏幕画面失败");
    if (!open_window(visual, depth)) return fail("创建屏幕取色覆盖层失败");
    if (!grab()) return {};  // a refused grab is a cancel
    return loop();
  }

 private:
  static ColorPickResult fail(const char* text) { return {std::nullopt, std::string(text)}; }

  // The screen copied into a pixmap on the server: the overlay's background, so that only the loupe is
  // ever sent, and the one picture the samples are read from.
  bool freeze(int depth) {
    frozen_ = XCreatePixmap(display_, root_, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                            static_cast<unsigned>(depth));
    XGCValues values{};
    // The default mode, ClipByChildren, would leave the application windows out of a copy from the
    // root.
    values.subwindow_mode = IncludeInferiors;
    gc_ = XCreateGC(display_, frozen_, GCSubwindowMode, &values);
    if (!frozen_ || !gc_) return false;
    XCopyArea(display_, root_, frozen_, gc_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, 0);
    return true;
  }

  bool capture() {
    // Reading the pixmap, not the live screen, keeps samples equal to the picture shown even when
    // windows change underneath.
    shot_image_ = XGetImage(display_, frozen_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                            AllPlanes, ZPixmap);
    if (!shot_image_) return false;
    // shot_ then borrows the XImage's memory, so shot_image_ has to outlive it.
    if (shot_image_->bits_per_pixel == 32 && shot_image_->byte_order == LSBFirst) {
      // Read in place; the unused fourth byte is never read as alpha (RGB32, and samples set it).
      shot_ = QImage(reinterpret_cast<const uchar*>(shot_image_->data), width_, height_, shot_image_->bytes_per_line,
                     QImage::Format_RGB32);
      return !shot_.isNull();
    }
    shot_ = QImage(width_, height_, QImage::Format_RGB32);
    if (shot_.isNull()) return false;
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(shot_.scanLine(y));
      for (int x = 0; x < width_; ++x) row[x] = 0xff000000u | static_cast<uint32_t>(XGetPixel(shot_image_, x, y));
    }
    XDestroyImage(shot_image_);
    shot_image_ = nullptr;
    return true;
  }

  bool open_window(Visual* visual, int depth) {
    visual_ = visual;
    depth_ = depth;
    cursor_ = XCreateFontCursor(display_, XC_crosshair);
    XSetWindowAttributes attributes{};
    // Keeps the window manager from placing, decorating or resizing the overlay.
    attributes.override_redirect = True;
    attributes.background_pixmap = frozen_;
    attributes.cursor = cursor_;
    attributes.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask |
                            StructureNotifyMask;
    window_ = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                            depth, InputOutput, visual, CWOverrideRedirect | CWBackPixmap | CWCursor | CWEventMask,
                            &attributes);
    if (!window_) return false;
    XClassHint hint{const_cast<char*>(kWindowClass), const_cast<char*>(kWindowClass)};
    XSetClassHint(display_, window_, &hint);
    XStoreName(display_, window_, kWindowTitle);
    // The server maps it before it reads the grab that follows: no round trip needed here.
    XMapRaised(display_, window_);
    return true;
  }

  bool grab() {
    // Another client, such as an open menu, may hold a grab for a moment; 25 tries with 20 ms
    // pauses give it about half a second.
    for (int i = 0; i < kGrabTries; ++i) {
      const int pointer = XGrabPointer(display_, window_, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                       GrabModeAsync, None, cursor_, CurrentTime);
      // The keyboard is tried once the pointer is held; GrabNotViewable just stands for "not
      // tried".
      const int keyboard = pointer == GrabSuccess
                               ? XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                               : GrabNotViewable;
      if (pointer == GrabSuccess && keyboard == GrabSuccess) {
        grabbed_ = true;
        return true;
      }
      // A pointer grab without the keyboard is given back before the pause, so the desktop is not
      // left half blocked.
      XUngrabPointer(display_, CurrentTime);
      XUngrabKeyboard(display_, CurrentTime);
      XSync(display_, False);
      poll(nullptr, 0, 20);
    }
    return false;
  }

  void query_cursor() {
    Window root_back, child;
    int rx = width_ / 2, ry = height_ / 2, wx, wy;
    unsigned mask;
    // XQueryPointer reports False when the pointer is on another screen; the loupe then starts in
    // the centre, 960, 540 on a 1920 x 1080 screen.
    if (XQueryPointer(display_, root_, &root_back, &child, &rx, &ry, &wx, &wy, &mask)) set_cursor(rx, ry);
    else set_cursor(width_ / 2, height_ / 2);
  }

  // Position changes go through this clamp, which keeps sample() inside the picture.
  void set_cursor(int x, int y) {
    cursor_x_ = std::clamp(x, 0, width_ - 1);
    cursor_y_ = std::clamp(y, 0, height_ - 1);
  }

  QRgb sample() const { return shot_.pixel(cursor_x_, cursor_y_) | 0xff000000u; }

  // Paints `area` of the screenshot with the loupe over it into the reused back buffer and sends that
  // part to the window; the rest of the window shows the frozen background.
  void paint(const PixelRect& area) {
    const QRect rect = to_q(area).intersected(QRect(0, 0, width_, height_));
    if (rect.isEmpty()) return;
    // Each dimension grows to the larger of old and needed: a 200 x 150 buffer asked for 180 x 220
    // becomes 200 x 220, so later paints seldom allocate.
    if (back_.width() < rect.width() || back_.height() < rect.height()) {
      if (back_image_) {
        back_image_->data = nullptr;  // the pixels belong to the back buffer
        XDestroyImage(back_image_);
        back_image_ = nullptr;
      }
      back_ = QImage(std::max(back_.width(), rect.width()), std::max(back_.height(), rect.height()), QImage::Format_RGB32);
      if (back_.isNull()) return;
      // The XImage wraps back_'s memory. back_ must stay unshared: a second QImage holding it
      // would make the next QPainter detach to new memory, and XPutImage would send the old
      // pixels.
      back_image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(back_.bits()), static_cast<unsigned>(back_.width()),
                                 static_cast<unsigned>(back_.height()), 32, static_cast<int>(back_.bytesPerLine()));
      if (!back_image_) return;
      back_image_->byte_order = LSBFirst;
    }
    QPainter p(&back_);
    // The drawing below uses screen coordinates; the shift puts the area's corner at the buffer's
    // origin, so for an area starting at 500, 300 that screen point lands on 0, 0.
    p.translate(-rect.x(), -rect.y());
    p.setClipRect(rect);
    p.drawImage(rect.topLeft(), shot_, rect);
    const LoupeLayout l = compute_loupe(cursor_x_, cursor_y_, width_, height_);
    if (rect.intersects(to_q(l.covered))) draw_loupe(p, l);
    p.end();
    XPutImage(display_, window_, gc_, back_image_, 0, 0, rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
              static_cast<unsigned>(rect.height()));
    // Records the whole loupe even if just a part was painted, since move_loupe() and the Expose
    // handling need its full extent.
    drawn_ = l.covered;
  }

  // A move repaints the old and the new panel areas: together when they meet, else the old one from
  // the background.
  void move_loupe(int x, int y) {
    const PixelRect before = drawn_;
    set_cursor(x, y);
    const PixelRect next = compute_loupe(cursor_x_, cursor_y_, width_, height_).covered;
    // One paint of the union avoids flicker: the old loupe is overwritten and the new one drawn in
    // a single image.
    if (to_q(before).intersects(to_q(next))) {
      paint(united(before, next));
      return;
    }
    if (before.width > 0 && before.height > 0)
      XClearArea(display_, window_, before.x, before.y, static_cast<unsigned>(before.width),
                 static_cast<unsigned>(before.height), False);
    paint(next);
  }

  void draw_loupe(QPainter& p, const LoupeLayout& l) {
    const QColor border(0x1e, 0x1d, 0x1b);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(border, 2));
    p.setBrush(QColor(0xff, 0xfd, 0xf9));
    // A 2-pixel pen is centred on the path, so an inset of 1 keeps the stroke inside the panel.
    p.drawRoundedRect(QRectF(l.panel.x + 1, l.panel.y + 1, l.panel.width - 2, l.panel.height - 2), 8, 8);
    p.setRenderHint(QPainter::Antialiasing, false);
    // copy() fills cells beyond the screen edge with zero pixels, which keeps the remaining cells
    // in their places.
    const QImage source = shot_.copy(to_q(l.source));
    p.drawImage(QRect(l.zoom.x, l.zoom.y, l.source.width * kLoupeCellPx, l.source.height * kLoupeCellPx), source);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xd2, 0xc8, 0xba), 1));
    p.drawRect(l.zoom.x, l.zoom.y, l.zoom.width, l.zoom.height);
    p.setPen(QPen(QColor(0x14, 0x13, 0x12), 1));
    // drawRect() with a 1-pixel pen covers one pixel more than the given width: 9 at x = 20 marks
    // 20 to 29, exactly a 10-wide cell.
    p.drawRect(l.cell_outer.x, l.cell_outer.y, l.cell_outer.width - 1, l.cell_outer.height - 1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(l.cell_inner.x, l.cell_inner.y, l.cell_inner.width - 1, l.cell_inner.height - 1);
    const QColor colour = QColor::fromRgb(sample());
    p.fillRect(l.swatch.x, l.swatch.y, l.swatch.width, l.swatch.height, colour);
    p.setPen(QPen(border, 1));
    p.drawRect(l.swatch.x, l.swatch.y, l.swatch.width - 1, l.swatch.height - 1);
    p.setFont(font_);
    p.setPen(QColor(0x14, 0x13, 0x12));
    const std::string text = color_hex(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                                       static_cast<uint8_t>(colour.blue()));
    p.drawText(to_q(l.text), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text.c_str()));
  }

  ColorPickResult loop() {
    query_cursor();
    // An override-redirect window gets no focus from the window manager, so it is set here.
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    paint(compute_loupe(cursor_x_, cursor_y_, width_, height_).covered);
    XFlush(display_);
    auto last_input = std::chrono::steady_clock::now();
    for (;;) {
      // Xlib's queue is drained before sleeping: events already read from the socket would not
      // wake poll().
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        switch (e.type) {
          case Expose: {
            // The server fills exposed parts from the background; only the loupe is drawn again.
            const QRect exposed = QRect(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height).intersected(to_q(drawn_));
            if (!exposed.isEmpty()) paint({exposed.x(), exposed.y(), exposed.width(), exposed.height()});
            break;
          }
          case MotionNotify:
            last_input = std::chrono::steady_clock::now();
            move_loupe(e.xmotion.x_root, e.xmotion.y_root);
            break;
          case ButtonPress:
            if (e.xbutton.button == Button1) {
              // The colour is taken at the click's own position, which may differ from that of the
              // last motion event.
              set_cursor(e.xbutton.x_root, e.xbutton.y_root);
              const QColor c = QColor::fromRgb(sample());
              return {color_hex(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                static_cast<uint8_t>(c.blue())),
                      std::nullopt};
            }
            if (e.xbutton.button == Button3) return {};
            // Other buttons, the wheel included, count as activity.
            last_input = std::chrono::steady_clock::now();
            break;
          case KeyPress:
            // Index 0 is the unshifted symbol, so Escape works with modifiers held.
            if (XLookupKeysym(&e.xkey, 0) == XK_Escape) return {};
            last_input = std::chrono::steady_clock::now();
            break;
          // A grab that starts sends focus events with NotifyGrab, so the overlay's own keyboard
          // grab does not end the pick.
          case FocusOut:
            // Another client took the focus or the grab: the pick ends.
            if (e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) return {};
            break;
          case UnmapNotify:
          case DestroyNotify:
            return {};
          default:
            break;
        }
      }
      XFlush(display_);
      const auto left = idle_ - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - last_input);
      if (left.count() <= 0) return {};
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      // Sleeps until an event, the idle limit or 500 ms, whichever is first: with 30000 ms allowed
      // and 29800 used, the sleep is at most 200 ms.
      poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 500)));
    }
  }

  // Works from whichever stage run() reached: unset handles are skipped, and the null display_ at
  // the end makes a second call do nothing.
  void release() {
    if (!display_) return;
    if (grabbed_) {
      XUngrabKeyboard(display_, CurrentTime);
      XUngrabPointer(display_, CurrentTime);
    }
    if (back_image_) {
      back_image_->data = nullptr;  // the pixels belong to the back buffer
      XDestroyImage(back_image_);
    }
    // shot_ may borrow shot_image_'s memory, so it is emptied first.
    shot_ = QImage();
    if (shot_image_) XDestroyImage(shot_image_);
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    if (frozen_) XFreePixmap(display_, frozen_);
    if (cursor_) XFreeCursor(display_, cursor_);
    XCloseDisplay(display_);  // sends and waits for what is queued
    display_ = nullptr;
  }

  std::chrono::milliseconds idle_;
  QFont font_;
  Display* display_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
  Cursor cursor_ = 0;
  Pixmap frozen_ = 0;
  GC gc_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  XImage* shot_image_ = nullptr;  // the screenshot's pixels when shot_ reads them in place
  XImage* back_image_ = nullptr;
  int width_ = 0, height_ = 0;
  int cursor_x_ = 0, cursor_y_ = 0;
  bool grabbed_ = false;
  QImage shot_;  // the frozen screen, only in memory
  QImage back_;  // reused for every paint, grown when a paint needs more
  // Screen area of the loupe as last painted.
  PixelRect drawn_;
};

class X11ScreenColorPicker final : public ScreenColorPicker {
 public:
  explicit X11ScreenColorPicker(std::chrono::milliseconds idle) : idle_(idle) {}
  ColorPickResult pick() override {
    // A new session per pick takes a fresh screenshot and blocks the caller until the pick ends.
    Session session(idle_);
    return session.run();
  }

 private:
  std::chrono::milliseconds idle_;
};

}  // namespace

std::unique_ptr<ScreenColorPicker> make_x11_screen_color_picker(std::chrono::milliseconds idle_limit) {
  return std::make_unique<X11ScreenColorPicker>(idle_limit);
}

}  // namespace pawvella
