// A clock that moves only when someone sleeps on it or advances it.
#pragma once

#include <mutex>
#include <vector>

#include "util/clock.h"

namespace pawvella {

class FakeClock final : public Clock {
 public:
  time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  void advance(std::chrono::milliseconds duration);
  std::vector<std::chrono::milliseconds> sleeps() const;

 private:
  mutable std::mutex mutex_;
  time_point now_{};
  std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace pawvella
