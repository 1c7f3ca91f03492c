#include "platform/linux/x11_io_errors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>

namespace pawvella {
namespace {

std::atomic<X11ConnectionLost> g_on_lost{nullptr};

int on_io_error(Display*) {
  if (X11ConnectionLost on_lost = g_on_lost.load()) on_lost();
  // Returning would let Xlib call exit(); the handler above must not return.
  std::abort();
}

}  // namespace

void take_over_x11_io_errors(X11ConnectionLost on_lost) noexcept {
  g_on_lost.store(on_lost);
  XSetIOErrorHandler(on_io_error);
}

bool retake_x11_io_errors() noexcept { return XSetIOErrorHandler(on_io_error) == on_io_error; }

}  // namespace pawvella
