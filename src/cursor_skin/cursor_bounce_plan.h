// When the click cursor shows and when the normal one comes back.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

using BounceClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kBounceMinClickGap{45};
inline constexpr std::chrono::milliseconds kBounceRestoreDelay{140};

struct BouncePlan {
  std::vector<std::string> pending;  // roles now showing their click cursor
  std::optional<BounceClock::time_point> last_click;
  std::optional<BounceClock::time_point> restore_at;
  uint64_t generation = 0;

  void clear_roles() {
    pending.clear();
    last_click.reset();
    restore_at.reset();
  }
};

struct BounceSteps {
  std::vector<std::string> restore;  // show the normal cursor again
  std::vector<std::string> bounce;   // show the click cursor
};

// A click on the displayed roles. Clicks closer than 45 ms only stretch the bounce.
BounceSteps plan_cursor_bounce(BouncePlan& plan, BounceClock::time_point now, const std::vector<std::string>& roles);

}  // namespace pawvella
