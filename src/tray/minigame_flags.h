// Which minigame windows are open; set by their openers and read when the app is brought forward.
#pragma once

#include <atomic>

namespace pawvella {

struct MinigameOpenFlags {
  std::atomic<bool> fishing{false};
  std::atomic<bool> restaurant{false};
  std::atomic<bool> rhythm{false};
};

MinigameOpenFlags& minigame_open_flags();

}  // namespace pawvella
