// Shared state of music-beat detection.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace pawvella {

struct MusicRhythmState {
  std::atomic<bool> enabled{false};
  std::atomic<uint64_t> generation{0};  // bumped to stop the detector thread
  std::mutex mutex;
  std::string mode = "off";  // "off", "idle" or "realtime"; guarded by mutex
  std::atomic<uint64_t> beats{0};
  std::atomic<int64_t> last_local_sfx_ms{0};  // Unix ms of the app's own last sound
};

}  // namespace pawvella
