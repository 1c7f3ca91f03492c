// The window shell for real: windows built from their definitions under Xvfb with a window manager.
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWebEngineView>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "shell/app_handle.h"
#include "shell/engine_environment.h"
#include "shell/page_scheme.h"
#include "shell/x11_window_hints.h"
#include "test_app.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using testing_support::pump_until;

// Pumps for the whole duration, unlike pump_until, which returns as soon as its condition holds.
// Tests use it to let late events arrive before they check that nothing more happened.
void pump_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // With these flags processEvents returns at once when nothing is pending, so the sleep keeps
    // the loop from spinning.
    std::this_thread::sleep_for(5ms);
  }
}

// The sizes mean something only when the matching flag is set; a window without the property
// yields all defaults.
struct SizeHints {
  bool has_min = false, has_max = false;
  int min_w = 0, min_h = 0, max_w = 0, max_h = 0;
};

// WM_NORMAL_HINTS as the window manager reads it.
SizeHints size_hints(uint32_t window) {
  SizeHints hints;
  xcb_connection_t* connection = x11::qt_connection();
  // The length is counted in 32-bit words, and 18 covers the whole hints structure.
  auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  // The code reads up to v[8], so at least nine words (36 bytes) must have come back. A missing
  // property has length zero and is skipped here.
  if (reply && xcb_get_property_value_length(reply) >= 9 * 4) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // Word 0 holds the flags: bit 4 says a minimum size is given, bit 5 a maximum. Words 1 to 4
    // are old position and size fields, so the limits start at word 5.
    hints.has_min = (v[0] & (1u << 4)) != 0;
    hints.has_max = (v[0] & (1u << 5)) != 0;
    hints.min_w = static_cast<int>(v[5]);
    hints.min_h = static_cast<int>(v[6]);
    hints.max_w = static_cast<int>(v[7]);
    hints.max_h = static_cast<int>(v[8]);
  }
  // xcb hands over replies allocated with malloc, so the caller frees them; a null reply is fine
  // for free.
  std::free(reply);
  return hints;
}

// All tests share one app handle and its windows. The first test builds the windows that the later
// ones look up by label, so those tests fail if run alone or moved ahead of it. Tests hide what
// they show and put sizes back for the same reason.
class Shell : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = testing_support::start_test_app("pawvella-shell");
  }
  // Static because gtest creates a new fixture object for each test, while the app has to outlive
  // them all.
  static AppHandle* app_;
};
AppHandle* Shell::app_ = nullptr;

TEST_F(Shell, EveryDefinitionBuildsAndOnlyThePetShows) {
  for (const WindowDefinition& definition : window_definitions()) {
    auto built = app_->build_window(definition, {});
    // build_window returns either the window or an error text. The text is fetched only in the
    // failing branch, so std::get does not throw on success.
    ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built)) << std::get<std::string>(built);
  }
  // A fixed wait, not a condition: windows that should stay hidden get time to appear by mistake
  // before visibility is checked.
  pump_for(600ms);
  for (const WindowDefinition& definition : window_definitions()) {
    SCOPED_TRACE(definition.label);
    ShellWindow* window = app_->window(definition.label);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->is_visible(), definition.label == "pet");
    EXPECT_EQ(window->windowTitle().toStdString(), definition.title);
  }
  // Labels are matched by exact case, so "Pet" does not find "pet".
  EXPECT_EQ(app_->window("Pet"), nullptr);
  EXPECT_FALSE(app_->has_window("Pet"));
  EXPECT_TRUE(app_->has_window("sticky-6"));
  auto again = app_->build_window(*find_window_definition("pet"), {});
  ASSERT_TRUE(std::holds_alternative<std::string>(again)) << "a label is built at most once";
}

TEST_F(Shell, PetIsFramelessOnTopEverywhereAndDoesNotTakeFocus) {
  ShellWindow* pet = app_->window("pet");
  ASSERT_NE(pet, nullptr);
  // 0xFFFFFFFF is the desktop number that stands for all desktops in the window manager hints. The
  // window manager handles such requests in its own time, so the value is polled.
  ASSERT_TRUE(pump_until([&] { return x11::wm_desktop(pet->native_id()) == 0xFFFFFFFFu; }))
      << "the pet is on every workspace";
  ASSERT_TRUE(pump_until([&] {
    const auto names = x11::net_wm_state_names(pet->native_id());
    return std::find(names.begin(), names.end(), "_NET_WM_STATE_SKIP_TASKBAR") != names.end();
  }));
  const auto names = x11::net_wm_state_names(pet->native_id());
  for (const char* wanted : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    SCOPED_TRACE(wanted);
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end());
  }
  EXPECT_EQ(pet->size(), QSize(420, 330));
  EXPECT_TRUE(pet->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(pet->is_focused()) << "the pet must not take the focus when it appears";
  // The pet is the only window shown at this point, so no active window means that showing it
  // activated nothing in this app.
  EXPECT_EQ(QApplication::activeWindow(), nullptr);

  ShellWindow* settings = app_->window("settings");
  settings->show_window();
  EXPECT_TRUE(pump_until([&] { return settings->is_focused(); })) << "a framed window with focus takes it when shown";
  settings->hide_window();
}

// Minimised by the window manager (as a panel or `xdotool windowminimize` asks it, with WM_CHANGE_STATE):
// the window reports a resize while minimised, and another once it is restored.
TEST_F(Shell, AMinimiseAndARestoreAreReportedAsResizes) {
  ShellWindow* recap = app_->window("recap");
  ASSERT_NE(recap, nullptr);
  std::vector<std::pair<WindowEventKind, bool>> seen;
  recap->on_event([&seen](ShellWindow& w, const WindowEvent& e) {
    // The minimised state is recorded at the moment of the event, so the test proves what a
    // listener sees inside its callback and not just the state afterwards.
    if (e.kind == WindowEventKind::kResized) seen.emplace_back(e.kind, w.is_minimized());
  });
  recap->show_window();
  ASSERT_TRUE(pump_until([&] { return recap->is_focused(); }));
  // Showing the window can bring resizes of its own. They are left to settle and then cleared, so
  // that the counts below cover only the minimise and the restore.
  pump_for(200ms);
  seen.clear();
  xcb_connection_t* c = x11::qt_connection();
  const char name[] = "WM_CHANGE_STATE";
  // The length leaves out the terminating zero, and the 0 before it asks the server to create the
  // atom if it does not exist yet.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof(name) - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_client_message_event_t ask{};
  ask.response_type = XCB_CLIENT_MESSAGE;
  ask.format = 32;
  ask.window = recap->native_id();
  ask.type = atom->atom;
  ask.data.data32[0] = 3;  // IconicState
  std::free(atom);
  // The request goes to the root window with the substructure masks, because that is where the
  // window manager listens; the window field of the message names the window to minimise.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ask));
  // xcb buffers requests, so without the flush the message could stay in this process while the
  // test waits for its effect.
  xcb_flush(c);
  EXPECT_TRUE(pump_until([&] { return !seen.empty(); })) << "no resize when minimised";
  EXPECT_TRUE(recap->is_minimized());
  EXPECT_EQ(seen, (std::vector<std::pair<WindowEventKind, bool>>{{WindowEventKind::kResized, true}}));
  recap->unminimize();
  EXPECT_TRUE(pump_until([&] { return seen.size() == 2; })) << "no resize when restored";
  EXPECT_FALSE(recap->is_minimized());
  // The wait above ends at the second event; this one gives a surplus third one time to show up.
  pump_for(200ms);
  EXPECT_EQ(seen.size(), 2u);
  // EXPECT does not stop the test, so the size is checked again before indexing.
  if (seen.size() == 2) EXPECT_FALSE(seen[1].second);
  recap->hide_window();
}

// Limits apply to each axis on its own: notes asked for 10x10 becomes 280x96, and asked for
// 2000x2000 becomes 520x720. Settings keeps 3000x2000, while the pet stays at 420x330 when asked
// for 800x800.
TEST_F(Shell, SizeLimitsHoldForUsersAndTheWindowManager) {
  struct Row {
    const char* label;
    QSize tried;
    QSize expected;
  };
  const Row rows[] = {
      {"settings", {100, 100}, {540, 560}},    {"settings", {3000, 2000}, {3000, 2000}},
      {"notes", {10, 10}, {280, 96}},          {"notes", {2000, 2000}, {520, 720}},
      {"file-shelf", {100, 100}, {272, 280}},  {"file-shelf", {900, 900}, {720, 680}},
      {"sticky-3", {50, 50}, {180, 160}},      {"sticky-3", {800, 800}, {520, 560}},
      {"pet", {800, 800}, {420, 330}},         {"quick-menu", {10, 10}, {336, 436}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.label) + " " + std::to_string(row.tried.width()));
    ShellWindow* window = app_->window(row.label);
    ASSERT_NE(window, nullptr);
    window->resize(row.tried);
    EXPECT_EQ(window->size(), row.expected);
  }
  ShellWindow* notes = app_->window("notes");
  notes->show_window();
  // The limits are also read back from the X server, since the window manager enforces them from
  // this property when a user drags an edge.
  ASSERT_TRUE(pump_until([&] { return size_hints(notes->native_id()).has_max; }));
  const SizeHints hints = size_hints(notes->native_id());
  EXPECT_TRUE(hints.has_min);
  EXPECT_EQ(std::make_pair(hints.min_w, hints.min_h), std::make_pair(280, 96));
  EXPECT_EQ(std::make_pair(hints.max_w, hints.max_h), std::make_pair(520, 720));
  notes->hide_window();

  // A window that is not resizable can still be resized by the code.
  ShellWindow* pet = app_->window("pet");
  // The same window ignored a plain resize to 800x800 above; set_size_logical moves the fixed size
  // itself. The old size is put back because the window is shared.
  pet->set_size_logical({504, 396});
  EXPECT_EQ(pet->size(), QSize(504, 396));
  pet->set_size_logical({420, 330});
}

TEST_F(Shell, QueueEventsAndWindowOpsRunOnTheMainThread) {
  std::atomic<bool> off_main_ok{false};
  std::vector<std::string> heard;
  // The listener needs no lock around `heard`: it runs on the main thread, even for events emitted
  // by the worker, and each entry records which thread it ran on.
  const uint64_t id = app_->listen("probe-event", [&](const ShellEvent& event) {
    heard.push_back(event.payload.dump() + "@" + event.target + (app_->is_main_thread() ? " main" : " other"));
  });
  std::thread worker([&] {
    off_main_ok = !app_->is_main_thread();
    app_->emit("probe-event", {{"n", 1}});
    app_->emit_to("pet", "probe-event", {{"n", 2}});
    app_->queue_window_op("shop", [](ShellWindow& window) { window.setWindowTitle("probe"); });
    app_->queue_window_op("no-such-window", [](ShellWindow& window) { window.setWindowTitle("never"); });
  });
  // The main thread is blocked here and pumps nothing, so the worker's calls must queue their work
  // and return. If one of them waited for the main thread, this join would never finish.
  worker.join();
  EXPECT_TRUE(off_main_ok);
  ASSERT_TRUE(pump_until([&] { return heard.size() == 2; }));
  // An entry is the payload, "@", the target and the thread. A broadcast has an empty target,
  // which gives "@ main", while emit_to gives "@pet main". Emission order is kept.
  EXPECT_EQ(heard[0], "{\"n\":1}@ main");
  EXPECT_EQ(heard[1], "{\"n\":2}@pet main");
  EXPECT_EQ(app_->window("shop")->windowTitle(), "probe");
  app_->unlisten(id);
  app_->emit("probe-event", {});
  pump_for(100ms);
  EXPECT_EQ(heard.size(), 2u);

  bool fired = false, cancelled_fired = false;
  app_->run_after(50ms, [&] { fired = true; });
  const uint64_t cancelled = app_->run_after(50ms, [&] { cancelled_fired = true; });
  // Both timers have the same delay, so once the first has fired the cancelled one would be due
  // too; the extra 100 ms covers a slight lag.
  app_->cancel_timer(cancelled);
  EXPECT_TRUE(pump_until([&] { return fired; }));
  pump_for(100ms);
  EXPECT_FALSE(cancelled_fired);
}

// Scheme, host, port and user part all have to match: an added port or user name makes a URL
// foreign even with the right scheme and host.
TEST_F(Shell, PageSchemeServesOwnOriginOnly) {
  EXPECT_TRUE(is_own_page_url(QUrl("pawvella://localhost/desktop.html")));
  for (const char* other : {"pawvella://localhost:8080/x", "pawvella://evil/x", "http://localhost/x",
                            "pawvella://user@localhost/x", "file:///etc/passwd"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(is_own_page_url(QUrl(other)));
  }
  // A leading slash is optional in the page name and is not doubled.
  EXPECT_EQ(page_url("desktop.html"), "pawvella://localhost/desktop.html");
  EXPECT_EQ(page_url("/settings.html"), "pawvella://localhost/settings.html");
}

// Runs last: it ends the event loop.
TEST_F(Shell, FileDragsAreReportedAndAnEnteredDragEndsWithALeave) {
  // The pet's definition is copied under a new label because a label can be built only once. This
  // window belongs to the test, which destroys it at the end.
  WindowDefinition definition = *find_window_definition("pet");
  definition.label = "drag-probe";
  auto built = app_->build_window(definition, {});
  ASSERT_TRUE(std::holds_alternative<ShellWindow*>(built));
  ShellWindow& pet = *std::get<ShellWindow*>(built);
  std::vector<std::string> seen;
  pet.on_event([&seen](ShellWindow&, const WindowEvent& e) {
    // Indexed by the enum value, so the names must stay in the order of WindowEventKind. The check
    // below also relies on the file drag kinds coming last; it drops moves, resizes and focus
    // changes.
    const char* names[] = {"moved", "resized", "focused", "close", "destroyed", "scale", "enter", "over", "drop", "leave"};
    if (e.kind >= WindowEventKind::kFileDragEnter)
      seen.push_back(std::string(names[static_cast<int>(e.kind)]) + (e.paths.empty() ? "" : " " + e.paths.front()));
  });
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/home/u/a.txt")});
  QMimeData text;
  text.setText("not a file");
  // The events go straight to the view inside the window. sendEvent delivers before it returns, so
  // `seen` can be checked without pumping.
  QWidget* target = pet.view();
  const auto send = [&](QEvent::Type type, QMimeData* mime) {
    if (type == QEvent::DragLeave) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(target, &leave);
      return;
    }
    if (type == QEvent::DragEnter) {
      QDragEnterEvent enter(QPoint(40, 30), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
    } else if (type == QEvent::DragMove) {
      QDragMoveEvent move(QPoint(41, 30), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &move);
    } else {
      QDropEvent drop(QPointF(42, 30), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
    }
  };
  send(QEvent::DragEnter, &text);
  send(QEvent::DragLeave, nullptr);
  EXPECT_TRUE(seen.empty()) << "a text drag is not a file drag";
  send(QEvent::DragEnter, &files);
  send(QEvent::DragMove, &files);
  send(QEvent::Drop, &files);
  // Enter and drop carry the paths, while the move in between is reported without them.
  EXPECT_EQ(seen, (std::vector<std::string>{"enter /home/u/a.txt", "over", "drop /home/u/a.txt"}));
  seen.clear();
  send(QEvent::DragEnter, &files);
  // Hiding the window in the middle of a drag must produce the leave itself, so that listeners are
  // not left with an open drag. The real leave sent afterwards then finds no drag to end.
  pet.hide_window();
  EXPECT_EQ(seen, (std::vector<std::string>{"enter /home/u/a.txt", "leave"})) << "hidden before a drop";
  send(QEvent::DragLeave, nullptr);
  EXPECT_EQ(seen.size(), 2u) << "no second leave";
  pet.destroy_window();
  pump_for(50ms);
}

// The expected course: the last close requests an exit without a code and is refused, the timer
// sees that all windows are gone and asks with code 7, that request is let through, and run
// returns 7.
TEST_F(Shell, ZzRunLoopExitRequestsCanBeRefusedAndCarryTheirCode) {
  std::vector<std::string> seen;
  int refusals_left = 1;
  // Close every window: the last close asks to exit without a code, which the callback refuses once.
  QTimer::singleShot(0, [&] {
    for (const std::string& label : app_->window_labels())
      if (ShellWindow* window = app_->window(label)) window->request_close();
  });
  // Once every window is gone and the refused request came, the loop still runs: ask again with a code.
  const auto closing = std::chrono::steady_clock::now();
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    const bool closed = app_->window_labels().empty();
    // Keeps polling until the windows are gone and the refused request was seen. After 30 seconds
    // it goes on regardless, so a stuck window shows up as "windows left" in the comparison
    // instead of hanging the test.
    if (!(closed && !seen.empty()) && std::chrono::steady_clock::now() - closing < std::chrono::seconds(30)) return;
    look.stop();
    seen.push_back(closed ? "all closed" : "windows left");
    app_->request_exit(7);
  });
  look.start(20);
  const int code = app_->run([&](const AppHandle&, const RunEvent& event) {
    if (event.kind == RunEventKind::kExit) {
      seen.push_back("exit " + std::to_string(event.code.value_or(-1)));
      return;
    }
    seen.push_back("requested " + (event.code ? std::to_string(*event.code) : std::string("none")));
    // The code is tested first, so a request that carries one is not refused and does not use up
    // the single refusal.
    if (!event.code && refusals_left-- > 0) event.prevent();
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"requested none", "all closed", "requested 7", "exit 7"}));
}

}  // namespace
}  // namespace pawvella
