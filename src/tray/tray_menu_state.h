// Shared state of the tray: its labels and the menu snapshot the pet page sent last.
#pragma once

#include <mutex>

namespace pawvella {

struct TrayMenuState {
  std::mutex mutex;
};

}  // namespace pawvella
