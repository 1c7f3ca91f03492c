#include "window_events/pet_file_drag.h"

#include "window_ctl/drag_dock/dock.h"

namespace pawvella {
namespace {

constexpr std::chrono::milliseconds kOverInterval{28};

nlohmann::ordered_json kind_only(const char* kind) {
  nlohmann::ordered_json payload;
  payload["kind"] = kind;
  return payload;
}

}  // namespace

bool pet_drop_gate_open(const WindowCtlState& state) {
  return (state.recycle_enabled.load() || state.shelf_enabled.load()) && !state.lock_click_through.load() &&
         !state.passthrough_in_force() && !state.stream_capture_mode.load() && !pet_edge_dock_active(state);
}

PetFileDragHandler::PetFileDragHandler(WindowCtlState& state, Clock& clock, HitTest hit_test, Emit emit)
    : state_(state), clock_(clock), hit_test_(std::move(hit_test)), emit_(std::move(emit)),
      last_over_(clock.now() - std::chrono::seconds(1)) {}

void PetFileDragHandler::handle(const FileDragEvent& event) {
  switch (event.kind) {
    case FileDragKind::kEnter: {
      if (!pet_drop_gate_open(state_)) {
        state_.file_drag_hover.store(false);
        return;
      }
      state_.file_drag_hover.store(true);
      // No pet rectangle known yet: the middle of the pet.
      const PetFileDragHit hit = hit_test_(event.x, event.y).value_or(PetFileDragHit{0.5, 0.36, true});
      nlohmann::ordered_json payload = kind_only("enter");
      payload["nx"] = hit.nx;
      payload["ny"] = hit.ny;
      payload["inHit"] = hit.in_hit;
      payload["paths"] = event.paths;
      emit_(std::move(payload));
      announced_ = true;
      return;
    }
    case FileDragKind::kOver: {
      if (!pet_drop_gate_open(state_)) {
        state_.file_drag_hover.store(false);
        return;
      }
      state_.file_drag_hover.store(true);
      if (std::unique_lock lock(over_mutex_, std::try_to_lock); lock.owns_lock()) {
        const Clock::time_point now = clock_.now();
        if (now - last_over_ < kOverInterval) return;
        last_over_ = now;
      }
      const auto hit = hit_test_(event.x, event.y);
      if (!hit) return;
      nlohmann::ordered_json payload = kind_only("over");
      payload["nx"] = hit->nx;
      payload["ny"] = hit->ny;
      payload["inHit"] = hit->in_hit;
      emit_(std::move(payload));
      announced_ = true;
      return;
    }
    case FileDragKind::kDrop: {
      state_.file_drag_hover.store(false);
      const bool announced = std::exchange(announced_, false);
      const auto hit = pet_drop_gate_open(state_) ? hit_test_(event.x, event.y) : std::nullopt;
      // A drag the page was told about ends with "leave" when it does not end with "drop".
      if (!hit || !hit->in_hit) {
        if (announced || hit) emit_(kind_only("leave"));
        return;
      }
      nlohmann::ordered_json payload = kind_only("drop");
      payload["nx"] = hit->nx;
      payload["ny"] = hit->ny;
      payload["paths"] = event.paths;
      emit_(std::move(payload));
      return;
    }
    case FileDragKind::kLeave:
      announced_ = false;
      state_.file_drag_hover.store(false);
      emit_(kind_only("leave"));
      return;
  }
}

}  // namespace pawvella
