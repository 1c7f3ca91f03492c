#include "support/umask_calls.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pawvella::testing {

std::atomic<int>& umask_calls() {
  static std::atomic<int> calls{0};
  return calls;
}

}  // namespace pawvella::testing

extern "C" mode_t umask(mode_t mask) noexcept {
  pawvella::testing::umask_calls().fetch_add(1);
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}
