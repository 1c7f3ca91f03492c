// Bench helper: makes XTest input on command from stdin and answers when the server has it.
//   "key"          -> a press and release of "a"; prints the wall-clock microseconds just before the press
//   "motion HZ S"  -> pointer moves at HZ per second for S seconds; prints "done"
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "key") {
      const auto at = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
      XTestFakeKeyEvent(display, 38, True, CurrentTime);
      XSync(display, False);
      XTestFakeKeyEvent(display, 38, False, CurrentTime);
      XSync(display, False);
      std::printf("%lld\n", static_cast<long long>(at.count()));
    } else if (command == "motion") {
      double hz = 60, seconds = 1;
      words >> hz >> seconds;
      const auto step = std::chrono::duration<double>(1.0 / hz);
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < std::lround(hz * seconds); ++i) {
        XTestFakeMotionEvent(display, -1, 200 + int(100 * std::sin(i * 0.05)), 200 + int(100 * std::cos(i * 0.05)), CurrentTime);
        XFlush(display);
        std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step * (i + 1)));
      }
      XSync(display, False);
      std::printf("done\n");
    }
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
