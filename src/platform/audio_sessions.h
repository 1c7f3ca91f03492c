// The playback streams of the default output device, each with its peak level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

struct AudioSessionLevel {
  uint32_t pid = 0;     // the playing process; 0 when the server does not say
  float peak = 0;       // the highest level since the last read, 0 to 1
  bool webview = false;  // the stream's program is a web engine helper process
};

class AudioSessions {
 public:
  virtual ~AudioSessions() = default;
  // Connects to the sound server; false when there is none.
  virtual bool connect() = 0;
  // The playing (not paused) streams of the default output device, at most 64; none when the device
  // or its streams cannot be read this time (a lost server is reconnected at most every 2 s).
  virtual std::optional<std::vector<AudioSessionLevel>> read() = 0;
};

// The processes started by `pid`, at any depth, from the process table; none when it cannot be read.
std::optional<std::vector<uint32_t>> descendant_processes(uint32_t pid);

}  // namespace pawvella
