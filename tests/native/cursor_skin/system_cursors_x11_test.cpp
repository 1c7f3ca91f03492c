// The cursor skin on a real X server: another client's window cursor changes and comes back.
#include <gtest/gtest.h>

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "cursor_skin/cursor_restore.h"
#include "cursor_skin/cursor_skin_cmds.h"
#include "cursor_skin/cursor_skin_setup.h"
#include "cursor_skin/system_cursor_set.h"
#include "cursor_skin_test_support.h"
#include "x11_probe_client.h"
#include "platform/linux/system_cursors_linux.h"

namespace pawvella {
namespace {

using testing::pack_of;
using testing::role_of;
using testing::ProbeClient;
using testing::Seen;

TEST(SystemCursorsX11, ApplyChangesAnotherClientsCursorAndDisableGivesItBack) {
  ProbeClient probe;
  ASSERT_TRUE(probe.ok());
  const auto theme = probe.seen();
  ASSERT_TRUE(theme.has_value());
  ASSERT_EQ(theme->name, "left_ptr") << "the Adwaita cursor theme is needed";

  testing::LinuxCursorSet cursors;
  ASSERT_NE(cursors.set, nullptr);
  CursorSkinState state;
  state.cursors.store(cursors.set.get());

  auto payload = pack_of({role_of("pointer", 1, 8, 255)});
  payload.size_px = 32;
  payload.mac_click_bounce = false;
  ASSERT_TRUE(apply_cursor_skin_frames(payload, state).is_ok());
  auto applied = probe.seen();
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->name, "left_ptr");
  EXPECT_EQ(applied->width, 32U);
  EXPECT_EQ(applied->xhot, 8U) << "hot-spot (2, 3) of an 8-px frame at 32 px";
  EXPECT_EQ(applied->yhot, 12U);
  EXPECT_EQ(applied->centre, 0xFFFF6432UL);
  const DisplayedCursor shown = cursors.platform->displayed_cursor();
  EXPECT_TRUE(shown.showing);
  EXPECT_EQ(shown.role, std::optional<std::string>("pointer"));

  // A second, animated pack replaces the first one; the server shows its frames from the first tick on.
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer", 2, 8, 10)}), state).is_ok());
  for (int i = 0; i < 250 && (!(applied = probe.seen()) || applied->width == 1); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->name, "left_ptr");
  EXPECT_EQ(applied->width, 48U);
  EXPECT_EQ(applied->centre, 0xFF0A6432UL);

  ASSERT_TRUE(disable_cursor_skin(state).is_ok());
  auto restored = probe.seen();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->name, "left_ptr");
  EXPECT_EQ(restored->width, theme->width);
  EXPECT_EQ(restored->centre, theme->centre);

  // Quitting: the exit path restores, and the restored cursor outlives our connection.
  ASSERT_TRUE(apply_cursor_skin_frames(payload, state).is_ok());
  install_cursor_restorers({restore_system_cursors, restore_system_cursors_nonblocking});
  restore_cursors_if_active(state);
  state.cursors.store(nullptr);
  cursors.set.reset();
  cursors.platform.reset();
  restored = probe.seen();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->width, theme->width);
  EXPECT_EQ(restored->centre, theme->centre);
}

TEST(SystemCursorsX11, DisableGivesEachNameItsOwnThemeCursor) {
  testing::LinuxCursorSet cursors;
  ASSERT_NE(cursors.set, nullptr);
  CursorSkinState state;
  state.cursors.store(cursors.set.get());
  // hand1 and hand2 are both the link role, with different pictures in the theme.
  for (const char* name : {"hand1", "hand2", "xterm"}) {
    SCOPED_TRACE(name);
    ProbeClient probe(name);
    const auto theme = probe.seen();
    ASSERT_TRUE(theme.has_value());
    ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer"), role_of("link"), role_of("text")}), state).is_ok());
    for (int i = 0; i < 250 && probe.seen()->checksum == theme->checksum; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(probe.seen()->checksum, theme->checksum) << "the pack shows";
    ASSERT_TRUE(disable_cursor_skin(state).is_ok());
    const auto restored = probe.seen();
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->name, name);
    EXPECT_EQ(restored->checksum, theme->checksum);
  }
}

TEST(SystemCursorsX11, TellsWhichRoleIsOnScreen) {
  auto platform = make_linux_system_cursors("");
  ASSERT_NE(platform, nullptr);
  struct Row {
    const char* cursor_name;
    std::optional<std::string> role;
  };
  const Row rows[] = {{"xterm", "text"}, {"hand2", "link"}, {"watch", "busy"}, {"X_cursor", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cursor_name);
    ProbeClient probe(row.cursor_name);
    ASSERT_TRUE(probe.seen().has_value());
    const DisplayedCursor shown = platform->displayed_cursor();
    EXPECT_TRUE(shown.showing);
    EXPECT_EQ(shown.role, row.role);
  }
}

TEST(SystemCursorsX11, CursorsLoadedAfterTheApplyShowThePackToo) {
  testing::LinuxCursorSet cursors;
  ASSERT_NE(cursors.set, nullptr);
  CursorSkinState state;
  state.cursors.store(cursors.set.get());
  ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer", 1, 8, 255)}), state).is_ok());

  ProbeClient late;  // a window opened afterwards, with a fresh theme cursor
  ASSERT_TRUE(late.ok());
  std::optional<Seen> seen;
  for (int i = 0; i < 250 && (!(seen = late.seen()) || seen->centre != 0xFFFF6432UL); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->centre, 0xFFFF6432UL);
  ASSERT_TRUE(disable_cursor_skin(state).is_ok());
}

TEST(SystemCursorsX11, NextStartAfterACrashGivesTheThemeBack) {
  ProbeClient probe;
  ASSERT_TRUE(probe.ok());
  const auto theme = probe.seen();
  ASSERT_TRUE(theme.has_value());
  testing::SkinFixture files;
  {
    // A run that dies with its pack on screen: its connection goes away without a restore.
    auto platform = make_linux_system_cursors("");
    ASSERT_NE(platform, nullptr);
    SystemCursorSet cursors(*platform, files.cursor_dir());
    CursorSkinState state;
    state.cursors.store(&cursors);
    ASSERT_TRUE(apply_cursor_skin_frames(pack_of({role_of("pointer", 1, 8, 255)}), state).is_ok());
  }
  auto left = probe.seen();
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->centre, 0xFFFF6432UL) << "the pack outlives the run that applied it";

  CursorSkinState& next = *new CursorSkinState;  // kept for the process, as in the app
  EXPECT_TRUE(install_cursor_skin(next, make_linux_system_cursors(""), files.data_dir));
  auto restored = probe.seen();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->name, "left_ptr");
  EXPECT_EQ(restored->centre, theme->centre);
}

// The app keeps its cursors for the process: exiting while their watch thread takes cursor events (the
// theme just put back, another application changing the cursor on screen) ends it cleanly, not in a crash.
TEST(SystemCursorsX11, ExitingDuringCursorEventsEndsCleanly) {
  struct Child {
    pid_t pid = -1;
    ~Child() {
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  };
  Child other{fork()};
  ASSERT_GE(other.pid, 0);
  if (other.pid == 0) {
    for (int i = 0;; ++i) {
      ProbeClient probe(i % 2 ? "xterm" : "left_ptr");
      if (!probe.ok()) _exit(0);
    }
  }
  for (int round = 0; round < 60; ++round) {
    Child child{fork()};
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
      SystemCursors* cursors = make_linux_system_cursors("").release();
      if (!cursors) _exit(3);
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
      // The theme's cursors put back by name, as a start after a crash does.
      cursors->reload_user_scheme();
      std::exit(0);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 500 && (done = waitpid(child.pid, &status, WNOHANG)) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(done, child.pid) << "round " << round << ": the process did not end within 5 s";
    child.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "round " << round << ": " << (WIFSIGNALED(status) ? "killed by signal " : "exit status ")
        << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  }
}

}  // namespace
}  // namespace pawvella
