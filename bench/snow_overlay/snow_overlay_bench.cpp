// The snow collector and the colour sampler against the X server's own costs, measured in the same run:
//   1. thread CPU of the idle collector with 20 windows, vs a bare thread with the same sleeps and XQueryPointer;
//   2. a pick's overlay up, grabbing and drawn (it answers an Escape), vs one XGetImage of the root window.
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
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


double ms_since(SteadyClock::time_point t) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

double thread_cpu_ms(std::thread& t) {
  clockid_t id{};
  timespec ts{};
  if (pthread_getcpuclockid(t.native_handle(), &id) != 0 || clock_gettime(id, &ts) != 0) return 0;
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

// CPU of `body`'s thread over `span`, measured from `settle` after it started (the fast cadence of the
// first frame and of the first cursor point is over by then).
template <typename Body>
double steady_thread_cpu(Body body, std::chrono::milliseconds settle, std::chrono::milliseconds span) {
  std::thread t(body);
  std::this_thread::sleep_for(settle);
  const double before = thread_cpu_ms(t);
  std::this_thread::sleep_for(span);
  const double used = thread_cpu_ms(t) - before;
  t.join();
  return used;
}

void idle_collector(int rounds) {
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
  std::atomic<bool> draining{true};
  std::thread drain([&] {
    while (draining.load()) {
      host->drain_main();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  constexpr auto kSettle = std::chrono::milliseconds(2600), kSpan = std::chrono::milliseconds(3000);
  std::vector<double> collector, bare, ratio;
  for (int round = 0; round < rounds; ++round) {
    state->active.store(true);
    const uint64_t generation = state->generation.fetch_add(1) + 1;
    const double c = steady_thread_cpu(
        [&] {
          SnowCollector run(overlay_owner, generation, open_linux_window_system());
          const auto stop = SteadyClock::now() + kSettle + kSpan;
          while (auto sleep = run.pass()) {
            if (SteadyClock::now() >= stop) break;
            std::this_thread::sleep_for(*sleep);
          }
        },
        kSettle, kSpan);
    // The bare thread sleeps as the idle collector does: 64 ms between pointer queries.
    const double b = steady_thread_cpu(
        [&] {
          Display* d = XOpenDisplay(nullptr);
          const auto stop = SteadyClock::now() + kSettle + kSpan;
          Window r, child;
          int rx, ry, wx, wy;
          unsigned mask;
          while (SteadyClock::now() < stop) {
            XQueryPointer(d, DefaultRootWindow(d), &r, &child, &rx, &ry, &wx, &wy, &mask);
            std::this_thread::sleep_for(kSnowIdleSleep);
          }
          XCloseDisplay(d);
        },
        kSettle, kSpan);
    collector.push_back(c);
    bare.push_back(b);
    ratio.push_back(c / b);
  }
  draining.store(false);
  drain.join();
  const Spread c = spread_of(collector), b = spread_of(bare), r = spread_of(ratio);
  std::printf("idle collector thread CPU over %lld ms with 20 windows, %d interleaved rounds (ms of CPU, median [min-max])\n",
              static_cast<long long>(kSpan.count()), rounds);
  std::printf("  collector %.2f [%.2f-%.2f]; bare thread with its sleeps and XQueryPointer %.2f [%.2f-%.2f]\n", c.median,
              c.low, c.high, b.median, b.low, b.high);
  std::printf("  ratio per round %.2fx [%.2f-%.2f] (budget 2x): %s\n", r.median, r.low, r.high,
              r.median <= 2 ? "met" : "NOT met");
}

// The picker takes the pointer and then the keyboard; the keyboard grab takes the focus from the
// bench's own window, which hears it without probing (a probing grab would make the picker retry).
bool wait_for_overlay(Display* d, Window focus, SteadyClock::time_point start) {
  XEvent e;
  while (ms_since(start) < 5000) {
    while (XPending(d)) {
      XNextEvent(d, &e);
      if (e.type == FocusOut && e.xfocus.window == focus && e.xfocus.mode == NotifyGrab) {
        // Both grabs are held by now: the pointer is the other client's too.
        const int pointer = XGrabPointer(d, DefaultRootWindow(d), False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (pointer == GrabSuccess) XUngrabPointer(d, CurrentTime);
        return pointer == AlreadyGrabbed;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

void take_focus(Display* d, Window w) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  XSync(d, False);
  XEvent e;
  while (XCheckWindowEvent(d, w, FocusChangeMask, &e)) {
  }
}

void pick_overlay(int rounds) {
  Display* d = XOpenDisplay(nullptr);
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  const Window focus = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 16, 16, 0, 0, 0);
  XSelectInput(d, focus, FocusChangeMask | StructureNotifyMask);
  XMapWindow(d, focus);
  for (XEvent e; XWindowEvent(d, focus, StructureNotifyMask, &e), e.type != MapNotify;) {
  }
  std::vector<double> images, picks, ratio;
  for (int i = 0; i < rounds; ++i) {
    auto t = SteadyClock::now();
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    images.push_back(ms_since(t));
    XDestroyImage(image);
    take_focus(d, focus);
    t = SteadyClock::now();
    auto pick = std::async(std::launch::async, [] { return make_x11_screen_color_picker()->pick(); });
    if (!wait_for_overlay(d, focus, t)) std::printf("  the overlay did not come up\n");
    // The picker reads keys once its first picture is up: the answer to Escape ends the measure.
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XSync(d, False);
    pick.wait();
    picks.push_back(ms_since(t));
    ratio.push_back(picks.back() / images.back());
  }
  const Spread image = spread_of(images), overlay = spread_of(picks), r = spread_of(ratio);
  std::printf("colour pick %dx%d: overlay up, grabbing, drawn and answering Escape, %d interleaved rounds (ms, median [min-max])\n", w, h, rounds);
  std::printf("  pick %.1f [%.1f-%.1f]; one root XGetImage %.1f [%.1f-%.1f]\n", overlay.median, overlay.low, overlay.high,
              image.median, image.low, image.high);
  std::printf("  ratio per round %.2fx [%.2f-%.2f]; ratio of medians %.2fx (budget 1.5x): %s\n", r.median, r.low, r.high,
              overlay.median / image.median, overlay.median <= 1.5 * image.median ? "met" : "NOT met");
  XCloseDisplay(d);
}

}  // namespace
}  // namespace pawvella

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 5;
  pawvella::idle_collector(rounds);
  pawvella::pick_overlay(4 * rounds);
  return 0;
}
