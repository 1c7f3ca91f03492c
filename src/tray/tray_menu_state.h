// Shared state of the tray: the menu snapshot the pet page sent last, behind one mutex held only to
// copy or to compare and replace it.
#pragma once

#include <mutex>

#include "commands/menu_state_snapshot.h"

namespace pawvella {

struct TrayMenuState {
  std::mutex mutex;
  MenuStateSnapshot snapshot;  // guarded by mutex
};

}  // namespace pawvella
