// Wall-clock time stamps shared by records of every area.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace pawvella {

// Time since the Unix epoch by the system clock; none when the clock reads earlier than the epoch.
std::optional<std::chrono::nanoseconds> unix_now();
std::optional<std::chrono::nanoseconds> unix_since_epoch(std::chrono::system_clock::time_point at);

}  // namespace pawvella
