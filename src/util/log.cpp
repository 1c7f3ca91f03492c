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
    write_log_bytes(line.data(), line.size());
  } catch (...) {
    // Out of memory while logging: the line is lost, nothing else.
  }
}

void write_log_bytes(const char* data, size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace pawvella
