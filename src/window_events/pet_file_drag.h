// The pet window's file drags: the drop gate, the 28 ms throttle of drag-overs and the
// "pet-file-drag" payloads the pet page receives.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/clock.h"
#include "window_ctl/control_loop.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

enum class FileDragKind { kEnter, kOver, kDrop, kLeave };

struct FileDragEvent {
  FileDragKind kind = FileDragKind::kLeave;
  double x = 0;  // physical pixels relative to the window's client area
  double y = 0;
  std::vector<std::string> paths;  // enter and drop
};

// Files may be dropped on the pet: a drop target is on, click-through is not locked, no full-screen
// passthrough holds it, stream capture is off and the pet is not docked to an edge.
bool pet_drop_gate_open(const WindowCtlState& state);

class PetFileDragHandler {
 public:
  using Emit = std::function<void(nlohmann::ordered_json payload)>;
  using HitTest = std::function<std::optional<PetFileDragHit>(double x, double y)>;
  PetFileDragHandler(WindowCtlState& state, Clock& clock, HitTest hit_test, Emit emit);

  void handle(const FileDragEvent& event);

 private:
  WindowCtlState& state_;
  Clock& clock_;
  HitTest hit_test_;
  Emit emit_;
  std::mutex over_mutex_;
  Clock::time_point last_over_;
  bool announced_ = false;  // the page was told of this drag (main thread)
};

}  // namespace pawvella
