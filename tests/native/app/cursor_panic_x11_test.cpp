// The crash path for real: a body that throws on a thread of the app's helper gives another X client
// its own cursor back, and the app runs on.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/panic_hook.h"
#include "cursor_skin/cursor_restore.h"
#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin/system_cursor_set.h"
#include "cursor_skin_test_support.h"
#include "platform/linux/system_cursors_linux.h"
#include "util/thread.h"
#include "x11_probe_client.h"

namespace pawvella {
namespace {

using testing::pack_of;
using testing::ProbeClient;
using testing::role_of;

// A body that throws on a thread of the app's own helper ends that thread only; another client sees its
// own cursor again at once.
TEST(CursorPanicX11, AWorkerThatThrowsGivesTheCursorsBack) {
  ProbeClient probe;
  ASSERT_TRUE(probe.ok());
  const auto theme = probe.seen();
  ASSERT_TRUE(theme.has_value());
  testing::LinuxCursorSet cursors;
  ASSERT_NE(cursors.set, nullptr);
  auto state = std::make_shared<CursorSkinState>();
  state->cursors.store(cursors.set.get());
  install_cursor_restorers({restore_system_cursors, restore_system_cursors_nonblocking});
  install_cursor_restore_panic_hook(state);
  auto payload = pack_of({role_of("pointer", 1, 8, 255)});
  payload.size_px = 32;
  ASSERT_TRUE(apply_cursor_skin_frames(payload, *state).is_ok());
  ASSERT_EQ(probe.seen()->width, 32U);

  spawn_named("cursor-test-worker", [] { throw std::runtime_error("worker failure"); }).join();
  const auto restored = probe.seen();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->width, theme->width);
  EXPECT_EQ(restored->centre, theme->centre);
  set_guarded_failure_hook(nullptr);
  ASSERT_TRUE(disable_cursor_skin(*state).is_ok());
  state->cursors.store(nullptr);
}

}  // namespace
}  // namespace pawvella
