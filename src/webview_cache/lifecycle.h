// Process-wide lifecycle flags of the pet window that the exit rule and the recovery code share.
#pragma once

#include <atomic>

namespace pawvella {

struct PetLifecycleFlags {
  std::atomic<bool> quitting{false};
  std::atomic<bool> rebuild_running{false};
  std::atomic<int> pending_destroys{0};
};

PetLifecycleFlags& pet_lifecycle_flags();

// From now on recovery steps and pet rebuilds stand down and exit requests always pass.
void mark_app_quitting();

}  // namespace pawvella
