// A monotonic clock that tests can replace with one they advance by hand.
#pragma once

#include <chrono>

namespace pawvella {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

class SystemClock final : public Clock {
 public:
  time_point now() override;
  void sleep_for(std::chrono::milliseconds duration) override;
  static SystemClock& instance();
};

}  // namespace pawvella
