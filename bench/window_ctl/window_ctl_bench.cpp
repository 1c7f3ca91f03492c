// Pet window control against the X server's own costs, measured in the same run:
//   1. pointer onto the hit rectangle -> whole input region, vs an X round trip;
//   2. CPU of the idle window-control loop, vs a bare 40 ms pointer poller;
//   3. drag lag, pointer move -> window moved, vs one configure round trip;
//   4. a point occlusion query among 50 windows, vs one XGetInputFocus.
#include <sys/resource.h>
#include <time.h>
#include <xcb/shape.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "fake_host.h"
#include "platform/linux/window_system_linux.h"
#include "support/x11_windows.h"
#include "system/window_walk.h"
#include "window_ctl/control_loop.h"
#include "window_ctl/drag_dock/drag.h"

namespace pawvella {
namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Takes a copy because sorting would reorder the caller's samples. An even count gives the upper
// of the two middle values: for 1, 2, 3, 4 the result is 3. No samples give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// GetInputFocus asks the server for almost no work, so the time from request to reply is close to
// the bare cost of the connection. XCB replies are allocated with malloc and belong to the caller,
// hence the free.
double round_trip_ms(xcb_connection_t* c, int samples = 200) {
  std::vector<double> v;
  for (int i = 0; i < samples; ++i) {
    const auto t = Clock::now();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    v.push_back(ms_since(t));
  }
  return median(v);
}

// An input shape without rectangles lets clicks pass through the window. A request that fails
// gives no reply and counts as not whole.
bool region_whole(xcb_connection_t* c, xcb_window_t w) {
  auto* reply = xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_INPUT), nullptr);
  const bool whole = reply && reply->rectangles_len > 0;
  std::free(reply);
  return whole;
}

// The warp itself has no reply and may sit in XCB's output buffer. Waiting for the answer to a
// later request on the same connection sends it and, since the server handles a connection's
// requests in order, ensures that it was carried out before the function returns.
void warp(X11Windows& x, int px, int py) {
  xcb_warp_pointer(x.connection(), XCB_WINDOW_NONE, x.root(), 0, 0, 0, 0, static_cast<int16_t>(px), static_cast<int16_t>(py));
  std::free(xcb_get_input_focus_reply(x.connection(), xcb_get_input_focus(x.connection()), nullptr));
}

// Adds up the CPU time of all threads of this process. Work done by the X server is in another
// process and is not counted.
double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The members are initialised in the order they are declared, so the connection must stand before
// the window that is made from it.
struct Rig {
  X11Windows x;
  std::shared_ptr<FakeWindowCtlHost> host = std::make_shared<FakeWindowCtlHost>(std::make_shared<FakeWindowWorld>());
  std::shared_ptr<WindowCtlState> state = std::make_shared<WindowCtlState>();
  xcb_window_t pet = x.make(400, 200, 420, 330, true, false);
  Rig() {
    host->real_clock = true;
    host->real_windows = linux_window_system_factory();
    host->add_shell_window(kPetLabel, pet);
    auto ws = open_linux_window_system();
    // The window appears asynchronously. Waiting for a known rectangle here is what lets rect()
    // dereference its result later.
    wait_for([&] { return ws->facts(pet) && ws->facts(pet)->viewable && ws->facts(pet)->rect; });
    // Setting the state is a request that takes effect later, so the constructor returns only
    // after the wait below for the window to report it.
    ws->set_state(pet, WindowStateFlag::kAbove, true);
    wait_for([&] { return ws->facts(pet)->above; });
  }
  ScreenRect rect() { return *open_linux_window_system()->facts(pet)->rect; }
};

// The loop on its own thread until `stop`.
std::thread run_loop(Rig& rig, std::atomic<bool>& stop) {
  // The rig and the stop flag are captured by reference, so callers must set the flag and join
  // before either goes out of scope. The window system is opened inside the thread and is not
  // shared with the measuring one.
  return std::thread([&rig, &stop] {
    auto ws = open_linux_window_system();
    WindowControlLoop loop(WindowCtl{rig.host, rig.state}, *ws);
    while (!stop.load()) {
      // A round does its work and returns the delay until the next one, so the loop chooses its
      // own pace here.
      std::this_thread::sleep_for(loop.round());
      rig.host->drain_main();
    }
  });
}

void hit_rect_entry(Rig& rig) {
  const ScreenRect r = rig.rect();
  std::atomic<bool> stop{false};
  std::thread loop = run_loop(rig, stop);
  std::vector<double> entry;
  for (int i = 0; i < 40; ++i) {
    warp(rig.x, r.left + 4, r.top + 4);  // the corner: click-through
    // The region must be seen empty before the clock starts; otherwise the old whole region would
    // end the sample at once.
    wait_for([&] { return !region_whole(rig.x.connection(), rig.pet); });
    // The pause runs from 20 to 26 ms, so samples begin at different points of the loop's round
    // instead of in step with it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + i % 7));
    const auto t = Clock::now();
    // The middle of the 420 by 330 pet window.
    warp(rig.x, r.left + 210, r.top + 165);
    // Polls without sleeping, so the resolution is about one X round trip. A region that never
    // becomes whole ends the sample after a second and is kept as a value of about 1000 ms.
    while (!region_whole(rig.x.connection(), rig.pet) && ms_since(t) < 1000) {
    }
    entry.push_back(ms_since(t));
  }
  stop.store(true);
  loop.join();
  const double rt = round_trip_ms(rig.x.connection());
  // With a median round trip of 0.1 ms the budget is 12.2 ms.
  const double m = median(entry);
  std::printf("hit-rect entry to a whole input region, %zu samples (ms)\n", entry.size());
  std::printf("  median %.2f; X round trip %.3f; budget 12 + 2 x round trip = %.2f: %s\n", m, rt, 12 + 2 * rt,
              m <= 12 + 2 * rt ? "met" : "NOT met");
}

void idle_cpu(Rig& rig) {
  warp(rig.x, 5, 5);  // far from the pet: 40 ms rounds
  constexpr auto kSpan = std::chrono::seconds(4);
  std::atomic<bool> stop{false};
  // The clock covers the whole process, so the loop and the poller run one after the other. The
  // main thread merely sleeps or joins meanwhile and adds next to nothing.
  double before = process_cpu_ms();
  std::thread loop = run_loop(rig, stop);
  std::this_thread::sleep_for(kSpan);
  stop.store(true);
  loop.join();
  const double loop_ms = process_cpu_ms() - before;
  before = process_cpu_ms();
  // Opens its window system inside the thread, as the loop does, so both figures include that cost
  // and run for the same span.
  std::thread poller([&] {
    auto ws = open_linux_window_system();
    const auto end = Clock::now() + kSpan;
    while (Clock::now() < end) {
      (void)ws->pointer();
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  });
  poller.join();
  const double poller_ms = process_cpu_ms() - before;
  std::printf("idle loop CPU over %lld s (ms of CPU)\n", static_cast<long long>(kSpan.count()));
  std::printf("  loop %.1f; bare 40 ms pointer poller %.1f; ratio %.2fx (budget 2x): %s\n", loop_ms, poller_ms,
              loop_ms / poller_ms, loop_ms <= 2 * poller_ms ? "met" : "NOT met");
}

void drag_lag(Rig& rig) {
  auto ws = open_linux_window_system();
  const ScreenRect r = rig.rect();
  // The pointer goes to the window's middle before the button is pressed, which agrees with the
  // 0.5, 0.5 given to the drag as its grab point.
  warp(rig.x, r.left + 210, r.top + 165);
  sh("xdotool mousedown 1");
  WindowCtl ctl{rig.host, rig.state};
  begin_pet_drag(ctl, *ws, 0.5, 0.5, std::nullopt);
  // The fake host hands over the thread body the drag asked for instead of running it. Exactly one
  // is expected; otherwise the button is released again before returning, so it does not stay down
  // for the next measurement.
  auto spawned = rig.host->take_spawned();
  if (spawned.size() != 1) {
    std::printf("drag lag: the drag did not start\n");
    sh("xdotool mouseup 1");
    return;
  }
  std::thread drag(spawned[0].second);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<double> lag;
  for (int i = 1; i <= 40; ++i) {
    // The target alternates by 30 pixels around the middle, so successive positions are 60 apart
    // and each needs a real move. With a left edge of 400 the pointer goes to 640 and then 580,
    // and the window must reach 430 and then 370.
    const int px = r.left + 210 + (i % 2 ? 30 : -30), py = r.top + 165;
    const auto t = Clock::now();
    warp(rig.x, px, py);
    for (;;) {
      // Translating the window's own origin to the root gives its place on the screen even when a
      // window manager has put it inside a frame.
      auto* g = xcb_translate_coordinates_reply(rig.x.connection(), xcb_translate_coordinates(rig.x.connection(), rig.pet, rig.x.root(), 0, 0), nullptr);
      const bool there = g && g->dst_x == px - 210;
      std::free(g);
      if (there || ms_since(t) > 1000) break;
    }
    lag.push_back(ms_since(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The button goes up before the join, because the drag is meant to last as long as it is held.
  sh("xdotool mouseup 1");
  drag.join();
  // One configure round trip: a move of another window and the read that sees it.
  const xcb_window_t probe = rig.x.make(10, 10, 100, 100);
  wait_for([&] { return ws->facts(probe) && ws->facts(probe)->viewable; });
  std::vector<double> configure;
  for (int i = 0; i < 40; ++i) {
    const int to = 10 + (i % 2) * 20;
    const auto t = Clock::now();
    const uint32_t values[] = {static_cast<uint32_t>(to), 10};
    xcb_configure_window(rig.x.connection(), probe, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(rig.x.connection());
    for (;;) {
      auto* g = xcb_translate_coordinates_reply(rig.x.connection(), xcb_translate_coordinates(rig.x.connection(), probe, rig.x.root(), 0, 0), nullptr);
      // The 10 pixels of slack allow for a frame's offset. The targets are 10 and 30, so the
      // accepted ranges 10 to 20 and 30 to 40 do not overlap, and the old place cannot pass for
      // the new one.
      const bool there = g && g->dst_x >= to && g->dst_x <= to + 10;
      std::free(g);
      if (there || ms_since(t) > 1000) break;
    }
    configure.push_back(ms_since(t));
  }
  const double m = median(lag), c = median(configure);
  std::printf("drag lag, pointer move to window moved, %zu samples (ms)\n", lag.size());
  std::printf("  median %.2f; configure round trip %.2f; budget 8 + round trip = %.2f: %s\n", m, c, 8 + c,
              m <= 8 + c ? "met" : "NOT met");
}

void occlusion_query(Rig& rig) {
  auto ws = open_linux_window_system();
  std::vector<xcb_window_t> windows;
  // The windows are asked for at x 900 and beyond, while the pet is created from 400 to 820. None
  // should cover the queried point, so the query cannot end early at a hit.
  for (int i = 0; i < 50; ++i) windows.push_back(rig.x.make(static_cast<int16_t>(900 + i * 3), 600, 40, 40));
  wait_for([&] {
    size_t above = 0;
    // The callback counts a window and returns true to continue the walk. The limit of 128 leaves
    // room for other windows above the pet besides these 50.
    ws->walk_above(rig.pet, 128, [&](NativeWindow, const WindowFacts&) { return ++above, true; });
    return above >= 50;
  }, std::chrono::milliseconds(10000));
  std::vector<double> query;
  const ScreenRect r = rig.rect();
  for (int i = 0; i < 2000; ++i) {
    const auto t = Clock::now();
    (void)point_occluded_by_higher_window(*ws, rig.pet, kNoWindow, false, {r.left + 10, r.top + 10});
    query.push_back(ms_since(t));
  }
  const double q = median(query), rt = round_trip_ms(rig.x.connection(), 2000);
  std::printf("point occlusion query among 50 windows, 2000 samples (ms)\n");
  std::printf("  median %.4f; XGetInputFocus %.4f; ratio %.2fx (budget 1.5x): %s\n", q, rt, q / rt,
              q <= 1.5 * rt ? "met" : "NOT met");
}

}  // namespace
}  // namespace pawvella

int main() {
  using namespace pawvella;
  // The measurements share one pet window and run in turn. The drag leaves it elsewhere, so the
  // last one reads its rectangle afresh.
  Rig rig;
  hit_rect_entry(rig);
  idle_cpu(rig);
  drag_lag(rig);
  occlusion_query(rig);
  return 0;
}
