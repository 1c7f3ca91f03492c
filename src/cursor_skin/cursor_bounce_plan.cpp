#include "cursor_skin/cursor_bounce_plan.h"

#include <algorithm>

namespace pawvella {

BounceSteps plan_cursor_bounce(BouncePlan& plan, BounceClock::time_point now, const std::vector<std::string>& roles) {
  BounceSteps steps;
  const bool accepted = !plan.last_click || now - *plan.last_click >= kBounceMinClickGap;
  if (!accepted) {
    if (!plan.pending.empty()) plan.restore_at = now + kBounceRestoreDelay;
    return steps;
  }
  for (const std::string& role : plan.pending) {
    if (std::find(roles.begin(), roles.end(), role) == roles.end()) steps.restore.push_back(role);
  }
  plan.pending = roles;
  plan.last_click = now;
  plan.restore_at = now + kBounceRestoreDelay;
  steps.bounce = roles;
  return steps;
}

}  // namespace pawvella
