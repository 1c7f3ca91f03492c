// The X11 backend for real, under Xvfb: raw events of another client's XTest input, and the queries.
#include "platform/linux/global_input_x11.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <vector>

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// Another client making input the way xdotool does.
struct Typist {
  Display* display = XOpenDisplay(nullptr);
  ~Typist() { XCloseDisplay(display); }
  void key(unsigned keycode, bool press) {
    XTestFakeKeyEvent(display, keycode, press, CurrentTime);
    XSync(display, False);
  }
  void move(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSync(display, False);
  }
  void button(unsigned number, bool press) {
    XTestFakeButtonEvent(display, number, press, CurrentTime);
    XSync(display, False);
  }
};

std::vector<RawInputReport> collect(RawInputSource& source, size_t want) {
  std::vector<RawInputReport> out;
  const auto until = std::chrono::steady_clock::now() + milliseconds(3000);
  while (out.size() < want && std::chrono::steady_clock::now() < until)
    if (auto r = source.next(milliseconds(100))) out.push_back(*r);
  return out;
}

TEST(GlobalInputX11, RawKeysButtonsAndMotionOfAnotherClient) {
  auto x11 = open_x11_input("", true);
  ASSERT_TRUE(x11 && x11->source);
  Typist typist;
  typist.key(38, true);  // "a": evdev 30
  typist.key(38, false);
  auto keys = collect(*x11->source, 2);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].kind, RawInputReport::Kind::kKey);
  EXPECT_EQ(keys[0].code, 30u);
  EXPECT_TRUE(keys[0].press);
  EXPECT_FALSE(keys[1].press);

  typist.button(1, true);
  EXPECT_TRUE(x11->queries->button_down(1));
  typist.button(1, false);
  typist.move(321, 123);
  bool button = false, motion = false;
  for (const auto& r : collect(*x11->source, 3)) {
    button |= r.kind == RawInputReport::Kind::kButton && r.code == 1;
    motion |= r.kind == RawInputReport::Kind::kMotion;
  }
  EXPECT_TRUE(button);
  EXPECT_TRUE(motion);
  EXPECT_EQ(x11->queries->cursor(), (ScreenPoint{321, 123}));
}

TEST(GlobalInputX11, QueriesAndInterrupt) {
  auto x11 = open_x11_input("", true);
  ASSERT_TRUE(x11);
  Typist typist;
  typist.key(50, true);  // left Shift
  EXPECT_TRUE(x11->queries->key_down(42));
  typist.key(50, false);
  EXPECT_FALSE(x11->queries->key_down(42));
  const ScreenArea screen = x11->queries->primary_screen();
  EXPECT_EQ(screen, (ScreenArea{0, 0, 1280, 800}));
  EXPECT_EQ(x11->queries->monitor_at(5000, 5000), (ScreenArea{0, 0, 1280, 800})) << "the nearest monitor";
  while (x11->source->next(milliseconds(50))) {
  }
  x11->source->interrupt();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(x11->source->next(milliseconds(5000)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1000)) << "the interrupt ends the wait";
}

void set_active_window(Display* d, unsigned long window) {
  XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
  XSync(d, False);
}

// The front window is read from _NET_ACTIVE_WINDOW as the source last saw it change, so a stale copy
// would show here; the windows named are already gone, so the reads of their pid fail harmlessly.
// Runs under openbox, which starts with no active window.
TEST(GlobalInputX11, FollowsTheActiveWindowProperty) {
  Typist typist;
  Display* d = typist.display;
  set_active_window(d, 0x7fffff0);
  auto x11 = open_x11_input("", true);
  ASSERT_TRUE(x11 && x11->source);
  EXPECT_EQ(x11->queries->foreground(), 0x7fffff0u);
  struct Step {
    const char* name;
    unsigned long window;
  };
  for (const Step& step : {Step{"another window", 0x7fffff4}, Step{"none active", 0}, Step{"back", 0x7fffff8}}) {
    SCOPED_TRACE(step.name);
    set_active_window(d, step.window);
    while (x11->source->next(milliseconds(100))) {
    }
    const ForegroundWindow front = x11->queries->foreground_details();
    EXPECT_EQ(front.window, step.window);
    EXPECT_EQ(front.pid, 0u);
  }
  // Under a window manager an absent property means no window is active, not its own focus window.
  XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False));
  XSync(d, False);
  while (x11->source->next(milliseconds(100))) {
  }
  EXPECT_EQ(x11->queries->foreground(), 0u);
}

}  // namespace
}  // namespace pawvella
