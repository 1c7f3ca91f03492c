// The snow collector and the colour sampler against the X server's own costs, measured in the same run:
//   1. CPU of the idle collector with 20 windows, vs a bare thread with the same sleeps and XQueryPointer;
//   2. a pick's overlay up and grabbing, vs one XGetImage of the root window.
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

#include "fake_host.h"
#include "platform/linux/sampler/screen_color_picker_x11.h"
#include "platform/linux/window_system_linux.h"
#include "snow_overlay/snow_collector.h"
#include "support/x11_windows.h"

namespace pawvella {
namespace {

using namespace testing_support;
using SteadyClock = std::chrono::steady_clock;

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ms_since(SteadyClock::time_point t) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

void idle_collector() {
  X11Windows x;
  auto host = std::make_shared<FakeWindowCtlHost>(std::make_shared<FakeWindowWorld>());
  host->real_clock = true;
  host->real_windows = linux_window_system_factory();
  auto ctl = std::make_shared<WindowCtlState>();
  auto state = std::make_shared<SnowOverlayState>();
  const xcb_window_t pet = x.make(900, 500, 300, 200, true, false);
  const xcb_window_t overlay = x.make(0, 0, 1280, 799, true, false);
  host->add_shell_window(kPetLabel, pet);
  host->add_shell_window(kSnowOverlayLabel, overlay);
  const uint32_t other_pid = 1;  // another program's windows
  for (int i = 0; i < 20; ++i) {
    const xcb_window_t w = x.make(static_cast<int16_t>(20 + 40 * i), static_cast<int16_t>(60 + 20 * i), 300, 200, true, false);
    xcb_change_property(x.connection(), XCB_PROP_MODE_REPLACE, w, x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &other_pid);
  }
  xcb_flush(x.connection());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto overlay_owner = std::make_shared<SnowOverlay>(host, ctl, state, SnowOverlayWindows{});
  state->active.store(true);
  const uint64_t generation = state->generation.fetch_add(1) + 1;
  constexpr auto kSpan = std::chrono::seconds(4);
  double before = process_cpu_ms();
  std::thread collector([&] {
    SnowCollector c(overlay_owner, generation, open_linux_window_system());
    c.run();
  });
  // The first second settles the fast cadence after the first frame; the rest is idle.
  std::thread drain([&] {
    const auto end = SteadyClock::now() + kSpan;
    while (SteadyClock::now() < end) {
      host->drain_main();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  drain.join();
  state->generation.fetch_add(1);
  collector.join();
  const double collector_ms = process_cpu_ms() - before;
  before = process_cpu_ms();
  std::thread bare([kSpan] {
    Display* d = XOpenDisplay(nullptr);
    const auto end = SteadyClock::now() + kSpan;
    Window r, c;
    int rx, ry, wx, wy;
    unsigned mask;
    for (int pass = 0; SteadyClock::now() < end; ++pass) {
      XQueryPointer(d, DefaultRootWindow(d), &r, &c, &rx, &ry, &wx, &wy, &mask);
      std::this_thread::sleep_for(std::chrono::milliseconds(pass < 18 ? 16 : 64));
    }
    XCloseDisplay(d);
  });
  bare.join();
  const double bare_ms = process_cpu_ms() - before;
  std::printf("idle collector CPU over %lld s with 20 windows (ms of CPU)\n", static_cast<long long>(kSpan.count()));
  std::printf("  collector %.1f; bare thread with its sleeps and XQueryPointer %.1f; ratio %.2fx (budget 2x): %s\n",
              collector_ms, bare_ms, collector_ms / bare_ms, collector_ms <= 2 * bare_ms ? "met" : "NOT met");
}

// Both grabs are the picker's: another client's grabs fail.
bool grabbed(Display* d) {
  const int pointer = XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
  const int keyboard = XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
  if (keyboard == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return pointer == AlreadyGrabbed && keyboard == AlreadyGrabbed;
}

void pick_overlay() {
  Display* d = XOpenDisplay(nullptr);
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  std::vector<double> images, picks;
  for (int i = 0; i < 10; ++i) {
    auto t = SteadyClock::now();
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    images.push_back(ms_since(t));
    XDestroyImage(image);
    t = SteadyClock::now();
    auto pick = std::async(std::launch::async, [] { return make_x11_screen_color_picker()->pick(); });
    while (!grabbed(d) && ms_since(t) < 5000) {
    }
    picks.push_back(ms_since(t));
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XSync(d, False);
    pick.wait();
  }
  std::sort(images.begin(), images.end());
  std::sort(picks.begin(), picks.end());
  const double image = images[images.size() / 2], overlay = picks[picks.size() / 2];
  std::printf("colour pick %dx%d: overlay up and grabbing (median ms)\n", w, h);
  std::printf("  pick %.1f; one root XGetImage %.1f; ratio %.2fx (budget 1.5x): %s\n", overlay, image, overlay / image,
              overlay <= 1.5 * image ? "met" : "NOT met");
  XCloseDisplay(d);
}

}  // namespace
}  // namespace pawvella

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  pawvella::idle_collector();
  pawvella::pick_overlay();
  return 0;
}
