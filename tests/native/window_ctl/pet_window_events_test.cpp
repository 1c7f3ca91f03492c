// The pet window's event handler over a fake window world: which events record the pet's rectangle and
// send the viewport insets, what a drag holds back, the surface recovery after a minimised pet comes back.
#include "window_ctl/pet_window_events.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

using namespace testing_support;
using Kind = WindowCtlHost::PetWindowEvent::Kind;

struct PetEvents : PetWorld {
  bool was_minimised = false;
  void send(Kind kind, bool minimised = false) { on_pet_window_event(ctl, {kind, minimised}, was_minimised); }
  // Moves the window in the world, then reports `kind`: the recorded rectangle follows only if the handler read it.
  std::optional<int64_t> left_after(Kind kind, int64_t left) {
    world->edit(kPetWindow, [left](WindowFacts& f) { f.rect = ScreenRect{left, 600, left + 420, 930}; });
    host->clear_emitted();
    send(kind);
    const auto rect = state->pet_window_rect.get();
    return rect ? std::optional<int64_t>(rect->x) : std::nullopt;
  }
  size_t insets() const { return host->payloads("pet-viewport-insets").size(); }
};

TEST(PetWindowEvents, MovesResizesAndScaleChangesRecordTheRectangleAndSendTheInsets) {
  PetEvents t;
  struct Row {
    Kind kind;
    int64_t left;
    bool recorded;
  } rows[] = {{Kind::kMoved, 900, true}, {Kind::kResized, 800, true}, {Kind::kScaleChanged, 700, true}, {Kind::kFocused, 600, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    const int64_t before = t.state->pet_window_rect.get() ? t.state->pet_window_rect.get()->x : -1;
    EXPECT_EQ(t.left_after(row.kind, row.left).value_or(-1), row.recorded ? row.left : before);
    EXPECT_EQ(t.insets(), row.recorded ? 1u : 0u);
  }
}

TEST(PetWindowEvents, DuringADragMovesAreNotThePetsRectangleAndNoInsetsAreSent) {
  PetEvents t;
  ASSERT_EQ(t.left_after(Kind::kMoved, 1000), 1000);
  t.state->dragging.store(true);
  EXPECT_EQ(t.left_after(Kind::kMoved, 640), 1000) << "a position the drag passes through";
  EXPECT_EQ(t.insets(), 0u);
  EXPECT_EQ(t.left_after(Kind::kScaleChanged, 500), 500) << "a new scale is recorded at once";
  EXPECT_EQ(t.insets(), 0u);
  t.state->dragging.store(false);
  EXPECT_EQ(t.left_after(Kind::kMoved, 300), 300);
  EXPECT_EQ(t.insets(), 1u);
}

TEST(PetWindowEvents, LeavingTheMinimisedStateRecoversTheSurfaceOnceAndDestructionClearsTheLowMemoryFlag) {
  PetEvents t;
  const auto recoveries = [&] {
    const auto log = t.host->log();
    return std::count(log.begin(), log.end(), "surface_recovery pet_unminimized");
  };
  t.send(Kind::kFocused, true);
  t.send(Kind::kScaleChanged, true);
  EXPECT_EQ(recoveries(), 0);
  t.send(Kind::kScaleChanged, false);
  t.send(Kind::kFocused, false);
  EXPECT_EQ(recoveries(), 1);
  pet_memory_low_flag().store(true);
  t.send(Kind::kDestroyed);
  EXPECT_FALSE(pet_memory_low_flag().load());
}

}  // namespace
}  // namespace pawvella
