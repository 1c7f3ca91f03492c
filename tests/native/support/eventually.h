// Test support: waiting for a state another thread reaches, with a deadline of real time.
#pragma once

#include <chrono>
#include <thread>

namespace pawvella::testing {

// Polls `reached()` every millisecond until it holds (true) or `deadline` has passed (false). The deadline
// only ends a wait for a state that never comes; a loaded machine that is slow to get there still passes.
template <class Reached>
bool eventually(Reached reached, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!reached()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pawvella::testing
