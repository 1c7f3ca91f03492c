// Shared state of music-beat detection.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace pawvella {

struct MusicRhythmState {
  std::mutex mutex;
  std::string mode = "off";  // "off" or "realtime" (a detector thread runs); guarded by mutex
  // Raised at every switch on or off; a detector thread runs only while it holds its start value.
  std::atomic<uint64_t> generation{0};
  std::atomic<uint64_t> last_local_sfx_ms{0};  // Unix ms of the pet page's own last sound
  std::atomic<bool> enabled{false};
  std::atomic<bool> active{false};  // the detector's last verdict
};

}  // namespace pawvella
