/*
 * Counts each question atomically, then answers the identifier given at construction.
 */
#include "platform/fake/fake_machine_id.h"

namespace pawvella {

std::optional<std::string> FakeMachineIdSource::machine_id() {
  calls_.fetch_add(1);
  return id_;
}

}  // namespace pawvella
