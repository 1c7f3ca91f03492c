// What the global-input commands need besides their shared states: where events go and how the
// music detector starts. Registered with the app at setup; absent in builds that start no input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "util/event_publisher.h"

namespace pawvella {

struct InputServices {
  std::shared_ptr<EventPublisher> publisher;
  std::function<void(uint64_t generation)> start_music_detector;
};

}  // namespace pawvella
