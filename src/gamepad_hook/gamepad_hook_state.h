// Shared state of gamepad input.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pawvella {

struct GamepadHookState {
  std::atomic<bool> enabled{false};
  std::atomic<uint64_t> generation{0};  // bumped to stop the polling threads
  std::mutex mutex;
  std::condition_variable wake;  // wakes the polling thread when enabled or stopped
};

}  // namespace pawvella
