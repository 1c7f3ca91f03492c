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
  explicit Session(std::chrono::milliseconds idle) : idle_(idle) {}
  ~Session() { release(); }

  ColorPickResult run() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) return fail("无法访问屏幕上下文");
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    width_ = DisplayWidth(display_, screen);
    height_ = DisplayHeight(display_, screen);
    if (width_ <= 0 || height_ <= 0) return fail("无法读取屏幕尺寸");
    Visual* visual = DefaultVisual(display_, screen);
    const int depth = DefaultDepth(display_, screen);
    if (depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
      return fail("无法创建屏幕像素缓冲");
    if (!capture()) return fail("截取屏幕画面失败");
    back_ = shot_.copy();
    if (back_.isNull()) return fail("无法创建屏幕缓冲上下文");
    if (!open_window(visual, depth)) return fail("创建屏幕取色覆盖层失败");
    if (!grab()) return {};  // a refused grab is a cancel
    return loop();
  }

 private:
  static ColorPickResult fail(const char* text) { return {std::nullopt, std::string(text)}; }

  bool capture() {
    XImage* image = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    shot_ = QImage(width_, height_, QImage::Format_RGB32);
    if (shot_.isNull()) {
      XDestroyImage(image);
      return false;
    }
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(shot_.scanLine(y));
      if (direct) {
        std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line, static_cast<size_t>(width_) * 4);
        for (int x = 0; x < width_; ++x) row[x] |= 0xff000000u;
      } else {
        for (int x = 0; x < width_; ++x) row[x] = 0xff000000u | static_cast<uint32_t>(XGetPixel(image, x, y));
      }
    }
    XDestroyImage(image);
    return true;
  }

  bool open_window(Visual* visual, int depth) {
    cursor_ = XCreateFontCursor(display_, XC_crosshair);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None;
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
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    image_ = XCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                          reinterpret_cast<char*>(back_.bits()), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), 32, static_cast<int>(back_.bytesPerLine()));
    if (!gc_ || !image_) return false;
    image_->byte_order = LSBFirst;
    XMapRaised(display_, window_);
    XSync(display_, False);
    return true;
  }

  bool grab() {
    for (int i = 0; i < kGrabTries; ++i) {
      const int pointer = XGrabPointer(display_, window_, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                       GrabModeAsync, None, cursor_, CurrentTime);
      const int keyboard = pointer == GrabSuccess
                               ? XGrabKeyboard(display_, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                               : GrabNotViewable;
      if (pointer == GrabSuccess && keyboard == GrabSuccess) {
        grabbed_ = true;
        return true;
      }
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
    if (XQueryPointer(display_, root_, &root_back, &child, &rx, &ry, &wx, &wy, &mask)) set_cursor(rx, ry);
    else set_cursor(width_ / 2, height_ / 2);
  }

  void set_cursor(int x, int y) {
    cursor_x_ = std::clamp(x, 0, width_ - 1);
    cursor_y_ = std::clamp(y, 0, height_ - 1);
  }

  QRgb sample() const { return shot_.pixel(cursor_x_, cursor_y_); }

  // Restores `area` from the screenshot, paints the loupe over it and sends it to the window.
  void paint(const PixelRect& area) {
    const QRect rect = to_q(area).intersected(QRect(0, 0, width_, height_));
    if (rect.isEmpty()) return;
    QPainter p(&back_);
    p.setClipRect(rect);
    p.drawImage(rect.topLeft(), shot_, rect);
    const LoupeLayout l = compute_loupe(cursor_x_, cursor_y_, width_, height_);
    if (rect.intersects(to_q(l.covered))) draw_loupe(p, l);
    p.end();
    XPutImage(display_, window_, gc_, image_, rect.x(), rect.y(), rect.x(), rect.y(), static_cast<unsigned>(rect.width()),
              static_cast<unsigned>(rect.height()));
    drawn_ = l.covered;
  }

  void draw_loupe(QPainter& p, const LoupeLayout& l) {
    const QColor border(0x1e, 0x1d, 0x1b);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(border, 2));
    p.setBrush(QColor(0xff, 0xfd, 0xf9));
    p.drawRoundedRect(QRectF(l.panel.x + 1, l.panel.y + 1, l.panel.width - 2, l.panel.height - 2), 8, 8);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QImage source = shot_.copy(to_q(l.source));
    p.drawImage(QRect(l.zoom.x, l.zoom.y, l.source.width * kLoupeCellPx, l.source.height * kLoupeCellPx), source);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xd2, 0xc8, 0xba), 1));
    p.drawRect(l.zoom.x, l.zoom.y, l.zoom.width, l.zoom.height);
    p.setPen(QPen(QColor(0x14, 0x13, 0x12), 1));
    p.drawRect(l.cell_outer.x, l.cell_outer.y, l.cell_outer.width - 1, l.cell_outer.height - 1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(l.cell_inner.x, l.cell_inner.y, l.cell_inner.width - 1, l.cell_inner.height - 1);
    const QColor colour = QColor::fromRgb(sample());
    p.fillRect(l.swatch.x, l.swatch.y, l.swatch.width, l.swatch.height, colour);
    p.setPen(QPen(border, 1));
    p.drawRect(l.swatch.x, l.swatch.y, l.swatch.width - 1, l.swatch.height - 1);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setBold(true);
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(0x14, 0x13, 0x12));
    const std::string text = color_hex(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                                       static_cast<uint8_t>(colour.blue()));
    p.drawText(to_q(l.text), Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(text.c_str()));
  }

  ColorPickResult loop() {
    query_cursor();
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    paint({0, 0, width_, height_});
    XFlush(display_);
    auto last_input = std::chrono::steady_clock::now();
    for (;;) {
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        switch (e.type) {
          case Expose:
            paint({e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height});
            break;
          case MotionNotify: {
            last_input = std::chrono::steady_clock::now();
            const PixelRect before = drawn_;
            set_cursor(e.xmotion.x_root, e.xmotion.y_root);
            const LoupeLayout next = compute_loupe(cursor_x_, cursor_y_, width_, height_);
            paint(united(before, next.covered));
            break;
          }
          case ButtonPress:
            if (e.xbutton.button == Button1) {
              set_cursor(e.xbutton.x_root, e.xbutton.y_root);
              const QColor c = QColor::fromRgb(sample());
              return {color_hex(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                                static_cast<uint8_t>(c.blue())),
                      std::nullopt};
            }
            if (e.xbutton.button == Button3) return {};
            last_input = std::chrono::steady_clock::now();
            break;
          case KeyPress:
            if (XLookupKeysym(&e.xkey, 0) == XK_Escape) return {};
            last_input = std::chrono::steady_clock::now();
            break;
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
      poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count(), 500)));
    }
  }

  void release() {
    if (!display_) return;
    if (grabbed_) {
      XUngrabKeyboard(display_, CurrentTime);
      XUngrabPointer(display_, CurrentTime);
    }
    if (image_) {
      image_->data = nullptr;  // the pixels belong to the back buffer
      XDestroyImage(image_);
    }
    if (gc_) XFreeGC(display_, gc_);
    if (window_) XDestroyWindow(display_, window_);
    if (cursor_) XFreeCursor(display_, cursor_);
    XSync(display_, False);
    XCloseDisplay(display_);
    display_ = nullptr;
  }

  std::chrono::milliseconds idle_;
  Display* display_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
  Cursor cursor_ = 0;
  GC gc_ = nullptr;
  XImage* image_ = nullptr;
  int width_ = 0, height_ = 0;
  int cursor_x_ = 0, cursor_y_ = 0;
  bool grabbed_ = false;
  QImage shot_;  // the frozen screen, only in memory
  QImage back_;
  PixelRect drawn_;
};

class X11ScreenColorPicker final : public ScreenColorPicker {
 public:
  explicit X11ScreenColorPicker(std::chrono::milliseconds idle) : idle_(idle) {}
  ColorPickResult pick() override {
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
