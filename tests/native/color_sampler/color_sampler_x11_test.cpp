// The X11 colour sampler on a real display: XTest clicks and keys pick or cancel, and nothing of the
// pick stays behind (no grab, no overlay).
#include "platform/linux/sampler/screen_color_picker_x11.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

namespace pawvella {
namespace {

using namespace std::chrono_literals;

class ColorSamplerX11 : public ::testing::Test {
 public:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    root_ = DefaultRootWindow(display_);
    XSetWindowBackground(display_, root_, 0x102030);
    XClearWindow(display_, root_);
    XSetWindowAttributes a{};
    a.background_pixel = 0x3a7bd5;
    a.override_redirect = True;  // placed exactly, without a frame
    window_ = XCreateWindow(display_, root_, 200, 150, 300, 200, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect, &a);
    XMapRaised(display_, window_);
    XSync(display_, False);
    std::this_thread::sleep_for(200ms);
  }
  void TearDown() override {
    if (display_) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }

  // Waits until the picker holds the pointer (another grab fails meanwhile).
  bool wait_for_grab() {
    for (int i = 0; i < 200; ++i) {
      const int status = XGrabPointer(display_, root_, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
      if (status == GrabSuccess) XUngrabPointer(display_, CurrentTime);
      XSync(display_, False);
      if (status == AlreadyGrabbed) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool pointer_free() {
    const int status = XGrabPointer(display_, root_, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) XUngrabPointer(display_, CurrentTime);
    XSync(display_, False);
    return status == GrabSuccess;
  }
  // Mapped top-level windows of the sampler's class.
  int overlays() {
    Window r, parent, *children = nullptr;
    unsigned count = 0;
    int found = 0;
    XQueryTree(display_, root_, &r, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      XClassHint hint{};
      XWindowAttributes attributes;
      if (XGetClassHint(display_, children[i], &hint)) {
        if (std::string(hint.res_class) == "PawvellaColorSamplerOverlay_v1" &&
            XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable)
          ++found;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
    if (children) XFree(children);
    return found;
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(50ms);
  }
  void click(unsigned button) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
  }

  Display* display_ = nullptr;
  Window root_ = 0;
  Window window_ = 0;
};

TEST_F(ColorSamplerX11, ClicksPickKeysAndRightClicksCancelAndNothingStays) {
  struct Row {
    const char* name;
    int x, y;
    std::function<void(ColorSamplerX11&)> act;
    std::optional<std::string> color;
  };
  const Row rows[] = {
      {"left click on the window", 300, 250, [](ColorSamplerX11& t) { t.click(1); }, std::string("#3a7bd5")},
      {"left click at the origin", 0, 0, [](ColorSamplerX11& t) { t.click(1); }, std::string("#102030")},
      {"right click", 300, 250, [](ColorSamplerX11& t) { t.click(3); }, std::nullopt},
      {"escape", 300, 250,
       [](ColorSamplerX11& t) {
         const KeyCode key = XKeysymToKeycode(t.display_, XK_Escape);
         XTestFakeKeyEvent(t.display_, key, True, CurrentTime);
         XTestFakeKeyEvent(t.display_, key, False, CurrentTime);
         XSync(t.display_, False);
       },
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    move(row.x, row.y);
    auto picked = std::async(std::launch::async, [] { return make_x11_screen_color_picker()->pick(); });
    ASSERT_TRUE(wait_for_grab());
    EXPECT_EQ(overlays(), 1);
    move(row.x + 1, row.y + 1);
    move(row.x, row.y);
    row.act(*this);
    ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
    const ColorPickResult result = picked.get();
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.color, row.color);
    EXPECT_TRUE(pointer_free());
    EXPECT_EQ(overlays(), 0);
  }
}

// What the screen shows during a pick: the screen as it was when the pick began, the loupe by the
// cursor, and, after a jump of the cursor, the old loupe area as it was.
TEST_F(ColorSamplerX11, TheOverlayShowsTheFrozenScreenAndMovesTheLoupe) {
  const auto pixel = [&](int x, int y) {
    XImage* image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long value = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
    if (image) XDestroyImage(image);
    return value;
  };
  const auto settled = [&](int x, int y, unsigned long want) {
    for (int i = 0; i < 100 && pixel(x, y) != want; ++i) std::this_thread::sleep_for(20ms);
    return pixel(x, y);
  };
  move(300, 250);  // the loupe's panel: 322, 272, 148 x 182; its zoom from 330, 280
  auto picked = std::async(std::launch::async, [] { return make_x11_screen_color_picker()->pick(); });
  ASSERT_TRUE(wait_for_grab());
  XSetWindowBackground(display_, window_, 0xff0000);
  XClearWindow(display_, window_);
  XSync(display_, False);
  EXPECT_EQ(settled(326, 300, 0xfffdf9), 0xfffdf9u) << "the panel";
  EXPECT_EQ(pixel(335, 285), 0x3a7bd5u) << "the zoom shows the frozen window";
  EXPECT_EQ(pixel(220, 170), 0x3a7bd5u) << "away from the loupe: the frozen screen, not the window's new colour";
  move(900, 600);
  EXPECT_EQ(settled(326, 300, 0x3a7bd5), 0x3a7bd5u) << "the old loupe area shows the frozen screen again";
  click(3);
  ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(settled(220, 170, 0xff0000), 0xff0000u) << "the overlay is gone";
}

TEST_F(ColorSamplerX11, APickLeftWithoutInputEndsByItself) {
  auto picked = std::async(std::launch::async, [] { return make_x11_screen_color_picker(300ms)->pick(); });
  ASSERT_EQ(picked.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(picked.get().color);
  EXPECT_TRUE(pointer_free());
}

}  // namespace
}  // namespace pawvella

int main(int argc, char** argv) {
  // The loupe's text needs the font database of a GUI application; no window of Qt's is shown.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
