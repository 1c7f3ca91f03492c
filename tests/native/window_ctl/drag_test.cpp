// The native drag: sessions, the drag loop's steps, the drop and the velocity tracker.
#include "window_ctl/drag_dock/drag.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "window_ctl/window_ctl_cmds.h"

namespace pawvella {
namespace {

using namespace testing_support;
using std::chrono::milliseconds;

// The pointer starts at the centre of the default pet window, (1210, 765) for 1000..1420 by
// 600..930, with the button down because a drag is refused without it. A test calls
// begin_pet_drag, then run_loop, which replays the loop on the fake clock.
struct Drag : PetWorld {
  Drag() {
    world->move_pointer(1210, 765);
    world->set_buttons(true);
  }
  // Runs the spawned drag loop; `script` moves the world before each step (time in ms since the start).
  void run_loop(const std::function<void(int)>& script) {
    // The queued body is checked by name and then dropped; the loop object built below takes its
    // place, so the drag runs only once.
    auto spawned = host->take_spawned();
    ASSERT_EQ(spawned.size(), 1u);
    ASSERT_EQ(spawned[0].first, "pet-drag-loop");
    // The loop's own body, step by step, so that the script can act between steps.
    DragContext ctx = last_context();
    PetDragLoop loop(ctl, windows, ctx);
    int sleep = 0, t = 0;
    // The script acts before the first step too, so a test can set the world for time 0.
    script(0);
    // Each step reports through sleep how long it wants to wait. The fake clock moves by that
    // much, so t and the loop's own time stay equal.
    while (loop.step(sleep)) {
      host->clock_.advance(milliseconds(sleep));
      t += sleep;
      script(t);
      // This ends a script that never releases the button. FAIL returns from this function, so
      // finish is then not called.
      if (t > 5000) FAIL() << "the drag never ended";
    }
    // The drop is handled here, after the last step: docking or saving the position happens in
    // finish.
    loop.finish();
  }
  // Rebuilds the context from the current state, so it must be called after begin_pet_drag and
  // before the window moves. Otherwise the generation, session or start place would belong to
  // another moment.
  DragContext last_context() {
    DragContext ctx;
    ctx.pet = kPetWindow;
    ctx.generation = state->drag_generation.load();
    ctx.session = state->active_drag_session.load();
    const auto f = world->facts(kPetWindow);
    ctx.start_position = IntPoint{f->rect->left, f->rect->top};
    ctx.start_size = std::make_pair(f->rect->width(), f->rect->height());
    // The grab point and the docked flag come from the fixture, not from the state. A test that
    // begins with other values has to copy them into these fields first.
    ctx.grab_x = grab_x;
    ctx.grab_y = grab_y;
    ctx.began_docked = began_docked;
    // A drag begun without a session number has session 0 and counts as native.
    ctx.native = ctx.session == 0;
    return ctx;
  }
  double grab_x = 0.5, grab_y = 0.5;
  bool began_docked = false;
  std::vector<std::string> motion() const { return host->payloads("pet-drag-motion"); }
};

// Ending session 5 before it begins marks it as over. The late begin is answered with a
// dragging:false message so the caller learns of the refusal, and after the reset the same number
// is accepted.
TEST(DragSessions, AnEndedSessionIsRefusedUntilTheSessionsAreReset) {
  Drag t;
  end_pet_drag(t.ctl, t.windows, 5);
  t.host->clear_emitted();
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 5);
  EXPECT_FALSE(t.state->dragging.load());
  EXPECT_EQ(t.motion(), (std::vector<std::string>{
                            R"({"dragging":false,"vx":0.0,"vy":0.0,"sessionId":5,"previewEdge":null,"native":false})"}));
  reset_pet_drag_sessions(*t.state);
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 5);
  EXPECT_TRUE(t.state->dragging.load());
  EXPECT_EQ(t.motion().back(), R"({"dragging":true,"vx":0.0,"vy":0.0,"sessionId":5,"previewEdge":null,"native":false})");
}

// The end of session 3 is acknowledged under its own number while session 4 keeps dragging. The
// high-water mark rises to 3 only, so session 4 is not counted as ended.
TEST(DragSessions, EndingAnOlderSessionLeavesTheNewerOneRunning) {
  Drag t;
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 4);
  t.host->clear_emitted();
  end_pet_drag(t.ctl, t.windows, 3);
  EXPECT_TRUE(t.state->dragging.load());
  EXPECT_EQ(t.state->active_drag_session.load(), 4u);
  EXPECT_EQ(t.motion(), (std::vector<std::string>{
                            R"({"dragging":false,"vx":0.0,"vy":0.0,"sessionId":3,"previewEdge":null,"native":false})"}));
  EXPECT_EQ(t.state->drag_session_high_water.load(), 3u);
}

// A refusal sends exactly one message and spawns no loop.
TEST(DragSessions, RefusedWhenLockedOrWithoutTheButtonOrThePet) {
  struct Row {
    const char* name;
    std::function<void(Drag&)> setup;
  };
  const Row rows[] = {
      {"locked", [](Drag& t) { t.state->lock_click_through.store(true); }},
      {"passthrough", [](Drag& t) { t.state->game_passthrough.store(true); }},
      {"button up", [](Drag& t) { t.world->set_buttons(false); }},
  };
  for (const Row& row : rows) {
    Drag t;
    row.setup(t);
    begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 9);
    EXPECT_FALSE(t.state->dragging.load()) << row.name;
    EXPECT_EQ(t.motion().size(), 1u) << row.name;
    EXPECT_TRUE(t.host->take_spawned().empty()) << row.name;
  }
  Drag t;
  // Only the host's label is removed; the fake world still holds the window.
  t.host->remove_shell_window(kPetLabel);
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 9);
  EXPECT_TRUE(t.motion().empty()) << "no pet window: nothing at all";
}

TEST(DragLoop, FollowsTheCursorAndEndsOnTheFirstReleaseAfter24Ms) {
  Drag t;
  begin_pet_drag(t.ctl, t.windows, 0, 1, std::nullopt);  // grab clamped to (0.02, 0.98)
  // These repeat the clamped grab, because last_context does not read it from begin_pet_drag.
  t.grab_x = 0.02;
  t.grab_y = 0.98;
  int ended_at = -1;
  // The release at 12 ms falls within the first 24 ms and is ignored. The button is down again
  // from 16 ms, so the release at 40 ms is the one that ends the drag.
  t.run_loop([&](int ms) {
    t.world->move_pointer(1210 + ms, 765);
    if (ms == 12) t.world->set_buttons(false);  // not trusted yet
    if (ms == 16) t.world->set_buttons(true);
    if (ms == 40) t.world->set_buttons(false);
    ended_at = ms;
  });
  EXPECT_EQ(ended_at, 40);
  const ScreenRect r = *t.world->facts(kPetWindow)->rect;
  // The loop steps every 4 ms and the step that sees the release no longer moves the window. The
  // last position therefore comes from 36 ms: 1246 - 8.4 = 1237.6, rounded to 1238.
  EXPECT_EQ(r.left, static_cast<int>(std::lround(1210 + 36 - 0.02 * 420)));
  EXPECT_EQ(r.top, static_cast<int>(std::lround(765 - 0.98 * 330)));
  EXPECT_FALSE(t.state->dragging.load());
  EXPECT_EQ(t.motion().back(), R"({"dragging":false,"vx":0.0,"vy":0.0,"sessionId":0,"previewEdge":null,"native":true})");
  EXPECT_EQ(t.host->saves.size(), 1u) << "the drop saves the position";
}

TEST(DragLoop, EmitsAtMostEvery14MsWithTheVelocity) {
  Drag t;
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 2);
  t.host->clear_emitted();
  t.run_loop([&](int ms) {
    t.world->move_pointer(1210 + ms / 2, 765);  // 500 px/s = 1.19 widths/s
    if (ms >= 200) t.world->set_buttons(false);
  });
  const auto motion = t.motion();
  ASSERT_GE(motion.size(), 10u);
  // 200 / 14 is 14 in integers, so at most 17 messages are allowed, the 3 extra leaving room for
  // the start and the end.
  EXPECT_LE(motion.size(), 200u / 14 + 3);
  // The last message reports the stop, so the one before it holds the last moving velocity. The
  // size check above keeps this index valid.
  const auto last_moving = nlohmann::json::parse(motion[motion.size() - 2]);
  EXPECT_TRUE(last_moving["dragging"].get<bool>());
  EXPECT_NEAR(last_moving["vx"].get<double>(), 500.0 / 420, 0.1);
  EXPECT_EQ(last_moving["vy"].get<double>(), 0);
}

TEST(DragLoop, DroppingNearTheLeftEdgeDocksThere) {
  Drag t;
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 1);
  t.run_loop([&](int ms) {
    // The pointer jumps to 5 px from the left edge at 100 ms and the button goes up at 120 ms,
    // leaving a few steps for the preview to form.
    t.world->move_pointer(ms < 100 ? 600 : 5, 500);
    if (ms >= 120) t.world->set_buttons(false);
  });
  EXPECT_EQ(t.host->payloads("pet-dock-changed"), (std::vector<std::string>{R"({"docked":true,"edge":"left"})"}));
  // run_loop has already taken the drag loop from the queue, so what is left is the move started
  // by the drop.
  for (auto& [name, body] : t.host->take_spawned()) body();  // the 180 ms move
  EXPECT_EQ(t.world->facts(kPetWindow)->rect->left, 0);
  EXPECT_EQ(t.host->saves.back().x, 1000) << "the place the drag began";
}

TEST(DragLoop, FromADockedPetTheGrabGlidesToTheCentreAndNothingIsPreviewedFor180Ms) {
  Drag t;
  t.state->dock.with([](DockRecord& d) {
    d.edge = PetDockEdge::kLeft;
    d.pre_dock = IntPoint{800, 500};
  });
  // Beginning the drag undocks the pet at once, which the event below confirms.
  begin_pet_drag(t.ctl, t.windows, 0.1, 0.5, 3);
  EXPECT_EQ(t.host->payloads("pet-dock-changed"), (std::vector<std::string>{R"({"docked":false,"edge":null})"}));
  t.grab_x = 0.1;
  t.began_docked = true;
  std::vector<int> lefts;
  std::optional<PetDockEdge> early_preview;
  t.run_loop([&](int ms) {
    t.world->move_pointer(10, 500);  // right at the left edge
    // The pointer is 10 px from the edge throughout, so without the delay a preview would show up
    // here.
    if (ms < 180 && t.state->dock.get().preview_edge) early_preview = t.state->dock.get().preview_edge;
    // This relies on a step landing on exactly 160 ms; the size check after the loop fails if none
    // does.
    if (ms == 160) lefts.push_back(t.world->facts(kPetWindow)->rect->left);
    if (ms >= 300) t.world->set_buttons(false);
  });
  EXPECT_FALSE(early_preview.has_value());
  ASSERT_EQ(lefts.size(), 1u);
  // Half of the 420 px width is 210, so the window's left edge is at -200, partly off the screen.
  EXPECT_EQ(lefts[0], 10 - 210) << "grab at the centre after 160 ms";
  EXPECT_EQ(t.host->payloads("pet-dock-changed").back(), R"({"docked":true,"edge":"left"})");
}

TEST(DragLoop, LockingDuringADragCancelsItWithoutDocking) {
  Drag t;
  begin_pet_drag(t.ctl, t.windows, 0.5, 0.5, 6);
  t.world->move_pointer(5, 500);
  const DragContext ctx = t.last_context();
  // The queued loop is discarded, since this test steps its own.
  t.host->take_spawned();
  PetDragLoop loop(t.ctl, t.windows, ctx);
  int sleep = 0;
  // The clock stands still during these steps, and the preview must still appear. It proves that
  // the drop would have docked without the lock.
  for (int i = 0; i < 10; ++i) loop.step(sleep);
  ASSERT_TRUE(t.state->dock.get().preview_edge.has_value());
  set_lock_click_through(t.ctl, t.windows, true);
  // The lock makes the next step end the loop, and finish must then ignore the preview that was
  // showing.
  EXPECT_FALSE(loop.step(sleep));
  loop.finish();
  EXPECT_FALSE(t.state->dragging.load());
  EXPECT_FALSE(t.state->dock.get().edge.has_value());
  EXPECT_TRUE(t.host->payloads("pet-dock-changed").empty());
}

TEST(DragVelocity, AStillPointerDecaysToZeroAndAFlickIsCappedAt6) {
  DragVelocityTracker still;
  // Starting from 1 makes sure the zero comes from the tracker. The comparison is exact, so a tiny
  // remainder would fail.
  double vx = 1;
  still.update(0, 0, 0, 420);
  for (int i = 1; i <= 100; ++i) vx = still.update(i * 0.004, 0, 0, 420).first;
  EXPECT_EQ(vx, 0);
  DragVelocityTracker flick;
  // 400 px every 4 ms is 100000 px/s, or 1000 widths per second for a width of 100, far above the
  // cap.
  for (int i = 0; i <= 200; ++i) vx = flick.update(i * 0.004, i * 400.0, 0, 100).first;
  EXPECT_NEAR(vx, 6, 1e-6);
}

}  // namespace
}  // namespace pawvella
