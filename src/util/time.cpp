/*
 * Turns a system clock reading into nanoseconds since the Unix epoch, with unix_now going through
 * the same check for earlier times.
 */
#include "util/time.h"

namespace pawvella {

std::optional<std::chrono::nanoseconds> unix_since_epoch(std::chrono::system_clock::time_point at) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  if (since.count() < 0) return std::nullopt;
  return since;
}

std::optional<std::chrono::nanoseconds> unix_now() {
  return unix_since_epoch(std::chrono::system_clock::now());
}

}  // namespace pawvella
