#include "tray/minigame_flags.h"

namespace pawvella {

MinigameOpenFlags& minigame_open_flags() {
  static MinigameOpenFlags flags;
  return flags;
}

}  // namespace pawvella
