/*
 * Checks the click bounce at two levels. The plan tests hand plan_cursor_bounce made-up times, so
 * its timing rules are checked to the millisecond without waiting. The thread tests apply a pack
 * through SkinFixture, call notify_cursor_click and read the fake platform's install records. A
 * click's installs arrive later from another thread, so these tests note how many records exist
 * before the click and poll for what comes after.
 */
#include "cursor_skin/cursor_bounce_plan.h"

#include <gtest/gtest.h>

#include <thread>

#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin/cursor_skin_setup.h"
#include "cursor_skin_test_support.h"
#include "support/eventually.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using Roles = std::vector<std::string>;

TEST(CursorBouncePlan, FollowsClicks) {
  struct Click {
    std::chrono::milliseconds at;
    Roles roles;
    Roles restore;
    Roles bounce;
    std::chrono::milliseconds restore_at;
  };
  struct Row {
    const char* name;
    std::vector<Click> clicks;
  };
  // Each click moves the restore to 140 ms after itself: clicks at 0, 20 and 40 ms end at 180 ms
  // with a single bounce. A gap of 45 ms is long enough to bounce the same role again, and no
  // restore is needed in between. A different role at 100 ms first gives back the one still
  // bounced.
  const Row rows[] = {
      {"one click", {{0ms, {"text"}, {}, {"text"}, 140ms}}},
      {"three clicks 20 ms apart",
       {{0ms, {"pointer"}, {}, {"pointer"}, 140ms}, {20ms, {"pointer"}, {}, {}, 160ms}, {40ms, {"pointer"}, {}, {}, 180ms}}},
      {"second role after 100 ms", {{0ms, {"text"}, {}, {"text"}, 140ms}, {100ms, {"link"}, {"text"}, {"link"}, 240ms}}},
      {"same role after 45 ms", {{0ms, {"text"}, {}, {"text"}, 140ms}, {45ms, {"text"}, {}, {"text"}, 185ms}}},
  };
  const BounceClock::time_point start{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // One plan serves the whole row, because a later click is judged by the state that the earlier
    // ones left in it.
    BouncePlan plan;
    for (const Click& click : row.clicks) {
      const BounceSteps steps = plan_cursor_bounce(plan, start + click.at, click.roles);
      EXPECT_EQ(steps.restore, click.restore);
      EXPECT_EQ(steps.bounce, click.bounce);
      ASSERT_TRUE(plan.restore_at.has_value());
      EXPECT_EQ(*plan.restore_at - start, click.restore_at);
    }
  }
}

TEST(CursorBouncePlan, QuickClickWithNothingPendingChangesNothing) {
  BouncePlan plan;
  const BounceClock::time_point start{};
  // A recent click without a pending restore: the click 10 ms later is too quick to bounce and has
  // no restore to postpone, so restore_at must stay empty.
  plan.last_click = start;
  const BounceSteps steps = plan_cursor_bounce(plan, start + 10ms, {"text"});
  EXPECT_TRUE(steps.bounce.empty());
  EXPECT_FALSE(plan.restore_at.has_value());
}

using testing::eventually;

TEST(CursorBounceThread, ShowsTheClickCursorThenTheNormalOne) {
  testing::SkinFixture skin;
  skin.platform.show({true, "text"});
  // The frame counts tell the installs apart: 4 for the click cursor, 2 for the text role.
  auto payload = testing::pack_of({testing::role_of("pointer"), testing::role_of("text", 2)});
  ASSERT_TRUE(apply_cursor_skin_frames(payload, skin.state).is_ok());
  ASSERT_TRUE(skin.cursors->bounce_thread_started());
  const size_t before = skin.platform.install_frames().size();

  notify_cursor_click(skin.state);
  ASSERT_TRUE(eventually([&] { return skin.platform.install_frames().size() == before + 2; }));
  const auto frames = skin.platform.install_frames();
  EXPECT_EQ(frames[before], 4U) << "the click cursor's squash frames";
  EXPECT_EQ(frames[before + 1], 2U) << "then the role's own frames";
}

TEST(CursorBounceThread, BouncesTheRolesOnScreen) {
  struct Row {
    const char* name;
    DisplayedCursor shown;
    Roles installs;  // after the pack's own installs: the click cursors, then the normal ones again
  };
  // Without a known role on screen, pointer and link bounce together, while the pack's text role
  // stays out.
  const Row rows[] = {
      {"text cursor", {true, "text"}, {"text", "text"}},
      {"an application's own cursor", {true, std::nullopt}, {"pointer", "link", "pointer", "link"}},
      {"no cursor", {false, std::nullopt}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::SkinFixture skin;
    skin.platform.show(row.shown);
    auto payload = testing::pack_of({testing::role_of("pointer"), testing::role_of("text"), testing::role_of("link")});
    ASSERT_TRUE(apply_cursor_skin_frames(payload, skin.state).is_ok());
    const size_t before = skin.platform.install_log().size();
    notify_cursor_click(skin.state);
    auto after = [&] {
      const auto log = skin.platform.install_log();
      return Roles(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    };
    // A timeout is not checked here, since the comparison below reports missing installs.
    if (!row.installs.empty()) eventually([&] { return after().size() >= row.installs.size(); });
    std::this_thread::sleep_for(2 * kBounceRestoreDelay);  // nothing more follows
    EXPECT_EQ(after(), row.installs);
  }
}

TEST(CursorBounceThread, StartsOnlyForPacksWithClickCursors) {
  testing::SkinFixture skin;
  auto payload = testing::pack_of({testing::role_of("pointer")});
  payload.mac_click_bounce = false;
  ASSERT_TRUE(apply_cursor_skin_frames(payload, skin.state).is_ok());
  EXPECT_FALSE(skin.cursors->bounce_thread_started());
  // A still pack without click cursors leaves nothing to animate, so the flag stays off although
  // the pack is applied.
  EXPECT_FALSE(skin.state.animation_active.load());
  payload.mac_click_bounce = true;
  ASSERT_TRUE(apply_cursor_skin_frames(payload, skin.state).is_ok());
  EXPECT_TRUE(skin.cursors->bounce_thread_started());
  EXPECT_TRUE(skin.state.animation_active.load());
}

}  // namespace
}  // namespace pawvella
