#include "util/log.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace pawvella {

void log_line(std::string_view text) noexcept {
  try {
    std::string line;
    line.reserve(kLogPrefix.size() + text.size() + 1);
    line.append(kLogPrefix).append(text).push_back('\n');
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(STDERR_FILENO, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      data += n;
      left -= static_cast<size_t>(n);
    }
  } catch (...) {
    // Out of memory while logging: the line is lost, nothing else.
  }
}

}  // namespace pawvella
