// The end without a display for real: a private Xvfb killed under Xlib threads of the app's kinds, and
// under Qt's own connection. Each case runs in a child (the handlers are the process's); the path ends
// it with a status of its own, so that an exit() from Xlib or Qt cannot pass for it, and writes its
// marker only after a pause in which the other threads find the display gone too.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/display_loss.h"
#include "platform/linux/compositor_watch_linux.h"
#include "platform/linux/global_input_x11.h"
#include "platform/linux/x11_io_errors.h"
#include "shell/display_connection.h"
#include "support/private_xvfb.h"
#include "support/temp_dir.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using testing::PrivateXvfb;
using testing::TempDir;

constexpr int kPathEnded = 40 + kDisplayLostExitCode;

// The path as the app runs it, with a save that lands after the others had time to hit the loss.
void set_test_path(std::filesystem::path marker) {
  set_display_loss_path([marker](std::string_view seen_on) {
    DisplayLossSteps steps;
    steps.log = [](const std::string& line) { log_line(line); };
    steps.wait_for_saves = [] { std::this_thread::sleep_for(300ms); };
    steps.save_native_state = [marker] { std::ofstream(marker) << "saved"; };
    steps.end = [](int status) { ::_exit(40 + status); };
    run_display_loss(steps, seen_on);
  });
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Xlib threads of the app's kinds on the private server, then the server killed under them.
[[noreturn]] void lose_display_under_xlib_threads(const PrivateXvfb& xvfb, const std::filesystem::path& marker) {
  name_current_thread("main");
  set_test_path(marker);
  take_over_x11_io_errors(end_for_lost_display);
  auto input = open_x11_input(xvfb.display(), true);
  auto watch = CompositorWatch::open(xvfb.display());
  Display* own = XOpenDisplay(xvfb.display().c_str());
  if (!input || !input->source || !watch || !own) ::_exit(3);
  spawn_named("win-raw-input", [&] {
    for (;;) (void)input->source->next(50ms);
  }).detach();
  spawn_named("win-cursor-gaze", [&] {
    for (;;) {
      (void)input->queries->cursor();
      std::this_thread::sleep_for(5ms);
    }
  }).detach();
  spawn_named("compositor-watch", [&] {
    for (;;) {
      (void)watch->take_owner_changes();
      (void)watch->compositor_running();
      std::this_thread::sleep_for(5ms);
    }
  }).detach();
  std::this_thread::sleep_for(100ms);
  ::kill(xvfb.pid(), SIGKILL);
  for (;;) {
    XSync(own, False);
    std::this_thread::sleep_for(5ms);
  }
}

// A Qt application on the private server, its event loop running when the server is killed.
[[noreturn]] void lose_display_under_qt(const PrivateXvfb& xvfb, const std::filesystem::path& marker) {
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  name_current_thread("main");
  int argc = 1;
  char name[] = "display-loss-test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  set_test_path(marker);
  if (!watch_qt_display_connection(end_for_lost_display)) ::_exit(3);
  ::kill(xvfb.pid(), SIGKILL);
  app.exec();
  ::_exit(4);
}

// The raw-input loop, the cursor queries on its connection, the compositor watch and a connection of the
// main thread all find the server gone; Qt's check of its own connection, which would exit(1) on the main
// thread, finds it too. Either way one thread ends the process through the path, none by exit() or a crash.
TEST(DisplayLossX11DeathTest, EveryConnectionEndsThroughThePath) {
  struct Row {
    const char* name;
    void (*lose)(const PrivateXvfb&, const std::filesystem::path&);
    const char* seen_on;
  };
  const Row rows[] = {
      {"Xlib connections on four threads", lose_display_under_xlib_threads, "[a-z-]+"},
      {"Qt's own connection", lose_display_under_qt, "main"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PrivateXvfb xvfb;
    ASSERT_TRUE(xvfb.ok());
    TempDir dir;
    const auto marker = dir.path() / "saved";
    EXPECT_EXIT(row.lose(xvfb, marker), ::testing::ExitedWithCode(kPathEnded),
                std::string("\\[Pawvella\\] the display was lost \\(seen on the thread ") + row.seen_on + "\\)");
    EXPECT_EQ(read_file(marker), "saved");
  }
}

}  // namespace
}  // namespace pawvella
