#include "webview_cache/lifecycle.h"

namespace pawvella {

PetLifecycleFlags& pet_lifecycle_flags() {
  static PetLifecycleFlags flags;
  return flags;
}

void mark_app_quitting() { pet_lifecycle_flags().quitting.store(true); }

}  // namespace pawvella
