// Test support: a pet window whose rectangle, passthrough, away flag and foreground answer are set by hand.
#pragma once

#include <atomic>
#include <mutex>

#include "input_hook/pet_window_link.h"

namespace pawvella::testing {

class FakePetWindow final : public PetWindowLink {
 public:
  std::optional<PetRectScale> try_pet_rect() override {
    std::lock_guard lock(mutex_);
    return rect_;
  }
  bool game_passthrough() override { return passthrough.load(); }
  bool pet_away() override { return away.load(); }
  bool pet_unseen() override { return away.load() || unseen.load(); }
  bool foreground_is_own_process() override { return own_front.load(); }

  void set_rect(std::optional<PetRectScale> rect) {
    std::lock_guard lock(mutex_);
    rect_ = rect;
  }

  std::atomic<bool> passthrough{false};
  std::atomic<bool> away{false};
  std::atomic<bool> unseen{false};
  std::atomic<bool> own_front{false};

 private:
  std::mutex mutex_;
  std::optional<PetRectScale> rect_;
};

}  // namespace pawvella::testing
