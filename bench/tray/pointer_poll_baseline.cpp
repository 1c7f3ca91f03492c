// The baseline of the tear-off CPU benchmark: one thread that only asks the X server for the pointer on
// the root window every 8 ms, for the given seconds (default 5). Prints the thread's CPU time (its own
// clock) in nanoseconds and the number of queries: "cpu_ns=<n> queries=<n>".
// Needs a display: scripts/with-xvfb build/bench/pointer_poll_baseline [seconds]
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

long long thread_cpu_ns() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number; ++i) xcb_screen_next(&it);
  const xcb_window_t root = it.data->root;
  long long cpu = 0;
  int queries = 0;
  std::thread poller([&] {
    const long long start_cpu = thread_cpu_ns();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
      if (reply) ++queries;
      std::free(reply);
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    cpu = thread_cpu_ns() - start_cpu;
  });
  poller.join();
  xcb_disconnect(c);
  std::printf("cpu_ns=%lld queries=%d\n", cpu, queries);
  return queries > 0 ? 0 : 1;
}
