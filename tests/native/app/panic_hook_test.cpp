#include "app/panic_hook.h"
#include "util/thread.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "app/exit_rule.h"
#include "cursor_skin/cursor_restore.h"
#include "shell/app_handle.h"
#include "webview_cache/lifecycle.h"

namespace pawvella {
namespace {

int g_blocking_restores = 0;

void write_restored(CursorSkinState&) {
  static const char kText[] = "cursors restored\n";
  [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, kText, sizeof(kText) - 1);
}

TEST(PanicHookDeathTest, UncaughtExceptionOnAWorkerRestoresCursorsFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto state = std::make_shared<CursorSkinState>();
        state->applied = true;
        state->animation_active = true;
        install_cursor_restorers({nullptr, write_restored});
        install_cursor_restore_panic_hook(state);
        std::thread([] { throw std::runtime_error("worker failure"); }).join();
      },
      "cursors restored");
}

TEST(PanicHookDeathTest, ExceptionOnAThreadOfTheAppsHelperRestoresCursorsAndTheAppRunsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto state = std::make_shared<CursorSkinState>();
        state->applied = true;
        state->animation_active = true;
        install_cursor_restorers({nullptr, write_restored});
        install_cursor_restore_panic_hook(state);
        spawn_named("worker", [] { throw std::runtime_error("worker failure"); }).join();
        std::fputs(state->animation_active ? "animation still on\n" : "still running\n", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "cursors restored\n(.|\n)*still running");
}

TEST(PanicHookDeathTest, CrashSignalRestoresCursorsFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto state = std::make_shared<CursorSkinState>();
        state->applied = true;
        install_cursor_restorers({nullptr, write_restored});
        install_cursor_restore_panic_hook(state);
        raise(SIGSEGV);
      },
      "cursors restored");
}

// The reason goes to the log before anything else: the signal, the thread and the frames.
TEST(PanicHookDeathTest, EachFatalSignalLeavesItsNameThreadAndABacktrace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::pair<int, const char*> cases[] = {
      {SIGSEGV, "fatal signal 11 \\(SIGSEGV\\)"}, {SIGBUS, "fatal signal 7 \\(SIGBUS\\)"},
      {SIGFPE, "fatal signal 8 \\(SIGFPE\\)"},   {SIGILL, "fatal signal 4 \\(SIGILL\\)"},
      {SIGABRT, "fatal signal 6 \\(SIGABRT\\)"},
  };
  for (const auto& [signal_number, line] : cases) {
    EXPECT_EXIT(
        {
          install_cursor_restore_panic_hook(std::make_shared<CursorSkinState>());
          spawn_named("crasher", [signal_number] { ::raise(signal_number); }).join();
        },
        ::testing::KilledBySignal(signal_number),
        std::string("^\\[Pawvella\\] ") + line + " on the thread crasher; the process ends\\. Backtrace:\n.*app_test");
  }
}

TEST(PanicHookDeathTest, AnUncaughtExceptionNamesItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        install_cursor_restore_panic_hook(std::make_shared<CursorSkinState>());
        std::thread([] { throw std::runtime_error("the disk is on fire"); }).join();
      },
      "an exception nothing caught: the disk is on fire; the process ends\n(.|\n)*fatal signal 6 \\(SIGABRT\\)");
}

TEST(PanicHookDeathTest, NothingAppliedNothingRestored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto state = std::make_shared<CursorSkinState>();
        install_cursor_restorers({nullptr, write_restored});
        install_cursor_restore_panic_hook(state);
        std::fputs("no restore expected\n", stderr);
        std::abort();
      },
      "^no restore expected\n\\[Pawvella\\] fatal signal 6 \\(SIGABRT\\)[^\n]*\n([^\n]*\\]\n)*$");
}

TEST(ExitFlush, MarksQuittingRestoresCursorsAndSkipsMissingWindows) {
  auto built = build_manifest_context(app_identity().version);
  AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment::from_process());
  auto cursors = std::make_shared<CursorSkinState>();
  cursors->applied = true;
  app.manage(cursors);
  install_cursor_restorers({[](CursorSkinState& s) {
                              ++g_blocking_restores;
                              s.applied = false;
                            },
                            nullptr});
  int savers_run = 0;
  exit_flush_hooks().persist_notes_position = [&](const AppHandle&) { ++savers_run; };
  exit_flush_hooks().persist_pet_position = [&](const AppHandle&) { ++savers_run; };
  ASSERT_FALSE(pet_lifecycle_flags().quitting.load());
  on_run_event(app, RunEvent{RunEventKind::kExit, 0});
  EXPECT_TRUE(pet_lifecycle_flags().quitting.load());
  EXPECT_EQ(g_blocking_restores, 1);
  EXPECT_EQ(savers_run, 0) << "no notes or pet window exists, so nothing is saved";
  on_run_event(app, RunEvent{RunEventKind::kExit, 0});
  EXPECT_EQ(g_blocking_restores, 1) << "a second flush finds the cursors restored";
  exit_flush_hooks() = {};
}

}  // namespace
}  // namespace pawvella
