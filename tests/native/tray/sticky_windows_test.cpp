/*
 * Exercises the sticky note windows, from reading a spec and computing a layout to syncing slots,
 * reporting moves and dragging a torn-off note. StickyWindows works on a fake host, and the
 * threads it asks for are queued as plain functions, which run_workers() later runs on the test's
 * own thread. A test can therefore change windows or flags between the moment work is requested
 * and the moment it runs. The tear-off fixture builds on the same setup and feeds the drag loop a
 * scripted pointer. Outcomes are read from the host's events, calls and window rectangles.
 */
#include "tray/core/sticky_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>

#include "fake_windows_host.h"

namespace pawvella {
namespace {

using Kind = SecondaryWindowEvent::Kind;
using namespace std::chrono_literals;

// Leaves corner, size and cursor following at their defaults, so a window opened from it takes its
// layout position.
StickyWindowSpec spec(int slot, std::string note, bool topmost = false) {
  StickyWindowSpec s;
  s.slot = slot;
  s.note_id = std::move(note);
  s.topmost = topmost;
  return s;
}

// Holds the fake host, the shared state and the switches that the dependencies read. The callbacks
// capture this and look at the members when called, so changing notes_visible, quitting or zone in
// a test takes effect at once.
class StickyWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 6; ++i) host.definitions.push_back("sticky-" + std::to_string(i));
    FakeWindow pet;
    pet.visible = true;
    pet.rect = {900, 500, 300, 300};
    host.add_window("pet", pet);
  }
  StickyWindowsDeps deps() {
    StickyWindowsDeps d;
    d.notes_visible = [this] { return notes_visible; };
    d.quitting = [this] { return quitting; };
    // Nothing starts here: the body waits in workers, which also lets a test count how many
    // threads were requested.
    d.spawn = [this](std::function<void()> body) { workers.push_back(std::move(body)); };
    d.drop_zone = [this] { return zone; };
    return d;
  }
  void run_workers() {
    // The list is moved out before it runs, so a body that asks for another thread adds to workers
    // without disturbing this loop. Such a follow-up waits for the next run_workers() call.
    auto list = std::move(workers);
    workers.clear();
    for (auto& w : list) w();
  }
  size_t sent(const std::string& target, const std::string& name) {
    size_t n = 0;
    for (const auto& e : host.events) n += e.target == target && e.name == name;
    return n;
  }
  FakeWindowsHost host;
  std::shared_ptr<WindowCtlState> ctl = std::make_shared<WindowCtlState>();
  SecondaryWindows windows{host, ctl};
  bool notes_visible = false;
  bool quitting = false;
  std::optional<std::array<double, 4>> zone;
  std::vector<std::function<void()>> workers;
  // Must stay last: its constructor takes host, windows and deps(), so those members have to exist
  // first, and it is also destroyed before them.
  StickyWindows sticky{host, windows, deps()};
};

// Items 0 and 1 are the two accepted shapes, an object with named fields and an array read by
// position. The unknown field extra is tolerated in the object, while the array with a tenth
// element is refused.
TEST(StickySpecReader, ObjectArrayAndRefusals) {
  // As the command receives them: the specs inside the items array (the document is read in place).
  const auto parsed = parse_args_document(R"({"items":[
      {"slot":3,"noteId":"n1","topmost":true,"x":-5,"y":7,"dpi":1.5,"w":300.2,"extra":1},
      [2,null,false,10,20],
      {"slot":1,"slot":2},
      {"noteId":"x"},
      {"slot":300},
      {"slot":1,"x":3000000000},
      {"slot":1,"x":1.5},
      [1,null,false,null,null,null,null,null,false,1],
      "3"]})");
  const ArgsDocument& d = std::get<ArgsDocument>(parsed);
  const auto& items = d.root["items"];
  auto a = read_sticky_window_spec(items[0], d);
  ASSERT_TRUE(std::holds_alternative<StickyWindowSpec>(a));
  const auto& sa = std::get<StickyWindowSpec>(a);
  EXPECT_EQ(sa.slot, 3);
  EXPECT_EQ(sa.note_id, "n1");
  EXPECT_TRUE(sa.topmost);
  EXPECT_EQ(sa.x, -5);
  EXPECT_EQ(sa.dpi, 1.5);
  // The item gave w but no h, so the height stays unset instead of getting a default at this
  // stage.
  EXPECT_FALSE(sa.h);
  auto b = read_sticky_window_spec(items[1], d);
  ASSERT_TRUE(std::holds_alternative<StickyWindowSpec>(b));
  EXPECT_EQ(std::get<StickyWindowSpec>(b).y, 20);
  struct Row {
    size_t index;
    const char* detail;
  };
  // A null detail means that only the refusal is checked, not its wording. Those rows hold a slot
  // of 300, a corner of 3000000000 that no signed 32-bit integer can hold, a fractional corner, an
  // overlong array and a plain string.
  const Row refused[] = {{2, "duplicate field `slot`"}, {3, "missing field `slot`"}, {4, nullptr}, {5, nullptr},
                         {6, nullptr}, {7, nullptr}, {8, nullptr}};
  for (const Row& row : refused) {
    auto r = read_sticky_window_spec(items[row.index], d);
    ASSERT_TRUE(std::holds_alternative<ArgFailure>(r)) << row.index;
    if (row.detail) EXPECT_EQ(std::get<ArgFailure>(r).detail, row.detail);
  }
}

TEST(StickyLayout, DefaultColumnsRowsAndStagger) {
  const WorkArea area{0, 0, 1920, 1040, 1.0};
  const int32_t right = 1920 - 24 - 256;
  // Slots fill a column of three from the top right, then the next column 274 further left. Rows
  // are 217 apart and the middle row is shifted 10 to the left. With right = 1640, slot 2 stands
  // at (1630, 241) and slot 4 at (1366, 24).
  const IntPos want[] = {{right, 24}, {right - 10, 24 + 217}, {right, 24 + 434},
                         {right - 274, 24}, {right - 274 - 10, 24 + 217}, {right - 274, 24 + 434}};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(sticky_layout_position(area, i, 256, 252), want[i - 1]) << i;
  EXPECT_EQ(sticky_layout_position(area, 9, 256, 252), want[5]) << "an index above 6 counts as 6";
  // Sizes are clamped, so 100 becomes 180 and 9999 becomes 560. A missing or NaN value gives the
  // default of 256 by 252.
  EXPECT_EQ(sticky_window_size(100, 9999), std::make_pair(180.0, 560.0));
  EXPECT_EQ(sticky_window_size(std::nullopt, std::nan("")), std::make_pair(256.0, 252.0));
  const std::vector<PhysRect> monitors{{0, 0, 1920, 1080}};
  EXPECT_FALSE(sticky_stored_position_usable(-32000, -32000, 256, 252, monitors));
  // At 1920 - 63 only 63 pixels of the window would still be on the monitor; the next line shows
  // that 64 are enough. With no monitors known, as in the last check, a position is taken as it
  // is.
  EXPECT_FALSE(sticky_stored_position_usable(1920 - 63, 10, 256, 252, monitors));
  EXPECT_TRUE(sticky_stored_position_usable(1920 - 64, 10, 256, 252, monitors));
  EXPECT_TRUE(sticky_stored_position_usable(5000, 5000, 256, 252, {}));
}

TEST_F(StickyWindowsTest, SyncKeepsTheLastItemPerSlotAndDropsOthers) {
  auto later = spec(3, "b");
  // Slot 3 appears twice and yields one window, slots 0 and 7 lie outside 1 to 6 and are skipped,
  // and the result is in slot order, not input order.
  const auto opened = sticky.sync({spec(3, "a"), spec(0, "x"), spec(7, "y"), later, spec(1, "c")});
  EXPECT_EQ(opened, (std::vector<int>{1, 3}));
  EXPECT_TRUE(sticky.holds_note(3));
  EXPECT_EQ(host.windows.at("sticky-3").url, "sticky-note.html?app=2.0.0&slot=3");
  EXPECT_TRUE(host.windows.at("sticky-1").visible);
  // Slot 1 stands at its default spot on the pet's monitor.
  EXPECT_EQ(host.windows.at("sticky-1").rect.x, 1920 - 24 - 256);
  EXPECT_EQ(host.count_calls("layer-bottom sticky-1"), 1u);
}

TEST_F(StickyWindowsTest, StoredCornerIsUsedWhenOnScreen) {
  auto s = spec(2, "n");
  s.x = 100;
  s.y = 200;
  sticky.sync({s});
  EXPECT_EQ(host.windows.at("sticky-2").rect.x, 100);
  // The note changes along with the corner, because a sync with the same note leaves a visible
  // window where it stands, as the next test shows.
  s.note_id = "m";
  s.x = -32000;
  s.y = -32000;
  sticky.sync({s});
  EXPECT_EQ(host.windows.at("sticky-2").rect.x, 1920 - 24 - 256 - 10) << "the parking spot falls back to the layout";
}

TEST_F(StickyWindowsTest, ResyncOfAVisibleWindowNeitherPlacesNorShowsButClearsTheDragLook) {
  sticky.sync({spec(1, "a")});
  // Stands for a window that was moved after opening; a sync that placed it again would overwrite
  // the 42.
  host.windows.at("sticky-1").rect.x = 42;
  host.calls.clear();
  const size_t drag_states = sent("sticky-1", "sticky-tearoff-state");
  sticky.sync({spec(1, "a")});
  EXPECT_EQ(host.windows.at("sticky-1").rect.x, 42);
  EXPECT_EQ(host.count_calls("show sticky-1"), 0u);
  EXPECT_EQ(sent("sticky-1", "sticky-tearoff-state"), drag_states + 1);
  EXPECT_EQ(host.events.back().payload, (nlohmann::ordered_json{{"dragging", false}}));
}

TEST_F(StickyWindowsTest, EmptySyncClosesAllButAnEmptyPrewarmedSlotWhileNotesShow) {
  sticky.sync({spec(1, "a"), spec(2, "b")});
  notes_visible = true;
  // A prewarmed slot has a hidden window and no note. It survives an empty sync only while the
  // notes window shows, hence the second sync after the switch is turned off.
  ASSERT_TRUE(sticky.prewarm(3));
  EXPECT_TRUE(sticky.pending(3));
  EXPECT_FALSE(host.windows.at("sticky-3").visible);
  sticky.sync({});
  EXPECT_FALSE(host.exists("sticky-1"));
  EXPECT_FALSE(host.exists("sticky-2"));
  EXPECT_TRUE(host.exists("sticky-3"));
  notes_visible = false;
  sticky.sync({});
  EXPECT_FALSE(host.exists("sticky-3"));
  EXPECT_EQ(sent("pet", "sticky-window-closed"), 0u) << "program closes tell the pet nothing";
}

TEST_F(StickyWindowsTest, PrewarmNeedsTheNotesWindowAndKeepsOnePending) {
  EXPECT_FALSE(sticky.prewarm(2));
  EXPECT_FALSE(host.exists("sticky-2"));
  notes_visible = true;
  EXPECT_FALSE(sticky.prewarm(0));
  ASSERT_TRUE(sticky.prewarm(2));
  // Only one slot may be pending, so warming slot 4 closes the window that was waiting in slot 2.
  ASSERT_TRUE(sticky.prewarm(4));
  EXPECT_FALSE(sticky.pending(2));
  EXPECT_FALSE(host.exists("sticky-2"));
  quitting = true;
  EXPECT_FALSE(sticky.prewarm(5));
}

TEST_F(StickyWindowsTest, UserCloseTellsThePetOnceAndProgramClosesNothing) {
  sticky.sync({spec(1, "a"), spec(2, "b")});
  host.fire("sticky-1", Kind::kCloseRequested);
  host.fire("sticky-1", Kind::kCloseRequested);
  EXPECT_EQ(sent("pet", "sticky-window-closed"), 1u);
  EXPECT_FALSE(sticky.holds_note(1));
  // Keeps the window present after the program has closed it, so that a close request can still
  // arrive late. It must not be mistaken for the user closing the note.
  host.defer_destroy = true;
  sticky.close_slot_locked_by_command(2);
  host.fire("sticky-2", Kind::kCloseRequested);
  EXPECT_EQ(sent("pet", "sticky-window-closed"), 1u);
}

TEST_F(StickyWindowsTest, ReopenWaitsForTheClosingWindowThenBuildsAFreshOne) {
  host.defer_destroy = true;
  sticky.sync({spec(1, "a")});
  sticky.close_slot_locked_by_command(1);
  ASSERT_TRUE(host.exists("sticky-1"));
  // Until this point the old window still occupies the label; only afterwards can the sync create
  // a second one, which the create count of 2 confirms.
  host.finish_destroy("sticky-1");
  EXPECT_EQ(sticky.sync({spec(1, "b")}), (std::vector<int>{1}));
  EXPECT_EQ(host.count_calls("create sticky-1"), 2u);
  EXPECT_TRUE(sticky.holds_note(1));
}

TEST_F(StickyWindowsTest, MovesReportOnce320MsAfterTheLastMove) {
  sticky.sync({spec(1, "a")});
  for (int i = 0; i < 5; ++i) host.fire("sticky-1", Kind::kMoved);
  ASSERT_EQ(workers.size(), 1u) << "one report thread per slot";
  // Set after the move events but before the worker runs: the report carries the position found at
  // that later time, not the one at the event.
  host.windows.at("sticky-1").rect = {300, 400, 256, 252};
  run_workers();
  ASSERT_EQ(sent("pet", "sticky-pos-moved"), 1u);
  EXPECT_EQ(host.events.back().payload, (nlohmann::ordered_json{{"slot", 1}, {"x", 300}, {"y", 400}, {"dpi", 1.0}}));
  host.fire("sticky-1", Kind::kMoved);
  // The window is minimised while a report is already queued, so the check has to happen when the
  // report is due.
  host.windows.at("sticky-1").minimized = true;
  run_workers();
  host.windows.at("sticky-1").minimized = false;
  host.windows.at("sticky-1").rect.x = -20000;
  host.fire("sticky-1", Kind::kMoved);
  run_workers();
  EXPECT_EQ(sent("pet", "sticky-pos-moved"), 1u) << "minimised or parked windows report nothing";
  host.windows.at("sticky-1").rect.x = 300;
  host.fire("sticky-1", Kind::kResized);  // as a restore from the desktop shown
  run_workers();
  EXPECT_EQ(sent("pet", "sticky-pos-moved"), 1u) << "a resize is no move";
}

TEST_F(StickyWindowsTest, RehomeAllUsesTheFirstLayoutPositionsAndLowersLater) {
  sticky.sync({spec(2, "a"), spec(5, "b"), spec(6, "c")});
  // The open notes are packed into the first layout positions in slot order: slots 2, 5 and 6 take
  // positions 1, 2 and 3, not their own.
  sticky.rehome_all();
  const int32_t right = 1920 - 24 - 256;
  EXPECT_EQ(host.windows.at("sticky-2").rect.x, right);
  EXPECT_EQ(host.windows.at("sticky-5").rect.x, right - 10);
  EXPECT_EQ(host.windows.at("sticky-6").rect.y, 24 + 434);
  EXPECT_EQ(sent("pet", "sticky-pos-moved"), 3u);
  EXPECT_EQ(sent("sticky-5", "sticky-ping"), 1u);
  ASSERT_EQ(workers.size(), 1u) << "one lowering thread for all";
  // Of the three windows raised, this one is skipped by the later lowering because it has focus,
  // and slot 5 because its layer was set meanwhile. Only slot 2 is left to lower.
  host.windows.at("sticky-6").focused = true;
  sticky.set_layer(5, false);  // a layer change cancels its lowering
  host.calls.clear();
  run_workers();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"layer-bottom sticky-2"}));
}

TEST_F(StickyWindowsTest, FocusInViewOnlyHighlightsAndForcedMovesBack) {
  sticky.sync({spec(4, "a")});
  host.windows.at("sticky-4").rect = {500, 300, 256, 252};
  sticky.focus(4, false);
  EXPECT_EQ(host.windows.at("sticky-4").rect.x, 500);
  EXPECT_EQ(host.events.back().payload, (nlohmann::ordered_json{{"slot", 4}, {"rehomed", false}}));
  EXPECT_EQ(host.count_calls("layer-top sticky-4"), 1u);
  // Forcing moves the note although it is in view. Slot 4 goes to its own layout spot at the top
  // of the second column, x = 1366.
  sticky.focus(4, true);
  EXPECT_EQ(host.windows.at("sticky-4").rect.x, 1920 - 24 - 256 - 274);
}

TEST_F(StickyWindowsTest, ReviveShowsHiddenNotesInTheirLayers) {
  sticky.sync({spec(1, "a", true), spec(2, "b")});
  // One note is minimised and the other hidden, the two ways of being out of sight that revive has
  // to undo. Each returns to its own layer without taking focus.
  host.windows.at("sticky-1").minimized = true;
  host.windows.at("sticky-2").visible = false;
  host.calls.clear();
  sticky.revive();
  EXPECT_FALSE(host.windows.at("sticky-1").minimized);
  EXPECT_TRUE(host.windows.at("sticky-2").visible);
  EXPECT_EQ(host.count_calls("revive-top sticky-1"), 1u);
  EXPECT_EQ(host.count_calls("revive-bottom sticky-2"), 1u);
  EXPECT_EQ(host.count_calls("focus sticky-1"), 0u);
}

TEST_F(StickyWindowsTest, SyncPrewarmAndCloseOnThreeThreadsKeepFlagsConsistent) {
  notes_visible = true;
  // Holds each thread back until all three have been created, so that their loops overlap.
  std::atomic<bool> go{false};
  std::mutex host_mutex;  // the fake host is not thread-safe; the slot logic is what is under test
  auto body = [&](int kind) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(host_mutex);
      // The three kinds visit slots in different orders: for i = 0, 1, 2 sync and close take 1, 2,
      // 3, while prewarm takes 1, 6, 5. The mutex covers whole calls, so the threads interleave
      // between calls, not inside them.
      if (kind == 0) sticky.sync({spec(1 + i % 6, "n" + std::to_string(i))});
      else if (kind == 1) (void)sticky.prewarm(1 + (i * 5) % 6);
      else sticky.close_slot_locked_by_command(1 + (i * 7) % 6);
    }
  };
  std::thread a(body, 0), b(body, 1), c(body, 2);
  go.store(true);
  a.join();
  b.join();
  c.join();
  // Whatever the order was, two rules must hold at the end: no slot is both pending and holding a
  // note, and at most one slot is pending.
  int pending = 0;
  for (int slot = 1; slot <= 6; ++slot) {
    pending += sticky.pending(slot);
    EXPECT_FALSE(sticky.pending(slot) && sticky.holds_note(slot)) << slot;
  }
  EXPECT_LE(pending, 1);
}

// The third field tells whether the button is held; a sample with false ends the drag.
PointerSample held(double x, double y) { return PointerSample{x, y, true}; }
PointerSample up(double x, double y) { return PointerSample{x, y, false}; }

// A note being torn off: on top and following the cursor from the moment it opens.
StickyWindowSpec torn(int slot, std::string note) {
  StickyWindowSpec s = spec(slot, std::move(note), true);
  s.follow_cursor = true;
  return s;
}

class StickyTearoffTest : public StickyWindowsTest {
 protected:
  // Opens slot 1 following the cursor, then runs the tear-off thread over the scripted pointer.
  void tear(std::vector<std::optional<PointerSample>> script) {
    notes_visible = true;
    // The drop zone used in the tests below, 600 to 920 across and 256 to 676 down, is this window
    // without its top 56 pixels.
    host.add_window("notes", FakeWindow{.visible = true, .rect = {600, 200, 320, 476}});
    (void)sticky.sync({torn(1, "n1")});
    // Drops what opening the note recorded, so the tests see only what the drag itself causes.
    host.events.clear();
    host.calls.clear();
    host.pointer_script = std::move(script);
    run_workers();
  }
  std::vector<nlohmann::ordered_json> done_to(const std::string& target) {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& e : host.events)
      if (e.target == target && e.name == "sticky-tearoff-done") out.push_back(e.payload);
    return out;
  }
  bool called(const std::string& what) { return std::find(host.calls.begin(), host.calls.end(), what) != host.calls.end(); }
};

TEST(StickyCardUnderCursor, AnchorsHalfAcrossAndASixthDown) {
  // The numbers correspond to 16 per cent of the height: 400 - 252 * 0.16 = 359.68, rounded to
  // 360. Across it is 500 - 128 = 372. In the second case -0.1 rounds to 0.
  EXPECT_EQ(sticky_card_under_cursor(500, 400, 256, 252), (IntPos{372, 360}));
  EXPECT_EQ(sticky_card_under_cursor(0.4, 0, 1, 100), (IntPos{0, -16}));
}

TEST_F(StickyTearoffTest, OpeningFollowsTheCursorOnTopWithTheDragLook) {
  notes_visible = true;
  host.cursor_at = IntPos{700, 300};
  (void)sticky.sync({torn(1, "n1")});
  const PhysRect r = host.windows["sticky-1"].rect;
  EXPECT_EQ((IntPos{static_cast<int32_t>(r.x), static_cast<int32_t>(r.y)}), sticky_card_under_cursor(700, 300, r.w, r.h));
  EXPECT_TRUE(called("layer-top sticky-1"));
  EXPECT_TRUE(sticky.tearing(1));
  ASSERT_EQ(workers.size(), 1u);
  bool dragging = false;
  for (const auto& e : host.events) dragging |= e.target == "sticky-1" && e.name == "sticky-tearoff-state" && e.payload["dragging"] == true;
  EXPECT_TRUE(dragging);
  // A sync of the same note during the drag keeps it following, without a second thread.
  (void)sticky.sync({spec(1, "n1")});
  EXPECT_TRUE(sticky.tearing(1));
  EXPECT_EQ(workers.size(), 1u);
}

TEST_F(StickyTearoffTest, ReleasedOutsideIsPlacedBelowWhereTheCardStands) {
  // The repeated sample causes no move. For a card of 256 by 252 the final corner is (22, 80),
  // from 150 - 128 and 120 - 40.32 rounded.
  tear({held(100, 100), held(150, 120), held(150, 120), up(150, 120)});
  const PhysRect r = host.windows["sticky-1"].rect;
  const IntPos at = sticky_card_under_cursor(150, 120, r.w, r.h);
  EXPECT_EQ(r.x, at.x);
  EXPECT_EQ(r.y, at.y);
  size_t moves = 0;
  for (const auto& c : host.calls) moves += c.rfind("move ", 0) == 0;
  EXPECT_EQ(moves, 3u) << "a move only when the position changes, plus the press";
  for (const char* target : {"pet", "notes", "sticky-1"}) {
    const auto done = done_to(target);
    ASSERT_EQ(done.size(), 1u) << target;
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(done[0].dump(), nlohmann::ordered_json({{"slot", 1}, {"noteId", "n1"}, {"cancelled", false}, {"x", at.x}, {"y", at.y}, {"dpi", 1.0}}).dump());
  }
  EXPECT_TRUE(called("layer-bottom sticky-1"));
  EXPECT_EQ(sent("sticky-1", "sticky-press-in"), 1u);
  EXPECT_FALSE(sticky.tearing(1));
  // The spec asked for topmost, but once placed the note goes to the bottom layer and loses that
  // state.
  EXPECT_FALSE(sticky.topmost(1));
}

TEST_F(StickyTearoffTest, ReleasedOverTheNotesWindowIsCancelledAndHidden) {
  // The zone is given as left, top, right and bottom, so the release at (700, 400) falls inside
  // it. The cancelled message carries no position.
  zone = std::array<double, 4>{600, 256, 920, 676};
  tear({held(100, 100), held(700, 400), up(700, 400)});
  EXPECT_TRUE(called("hide sticky-1"));
  EXPECT_FALSE(host.windows["sticky-1"].visible);
  for (const char* target : {"pet", "notes", "sticky-1"}) {
    const auto done = done_to(target);
    ASSERT_EQ(done.size(), 1u) << target;
    EXPECT_EQ(done[0].dump(), R"({"slot":1,"noteId":"n1","cancelled":true})");
  }
  EXPECT_EQ(sent("sticky-1", "sticky-press-in"), 0u);
}

TEST_F(StickyTearoffTest, DraggedBackOutOfTheNotesWindowShowsAgain) {
  zone = std::array<double, 4>{600, 256, 920, 676};
  tear({held(700, 400), held(700, 410), held(300, 300), up(300, 300)});
  const auto hide = std::find(host.calls.begin(), host.calls.end(), "hide sticky-1");
  ASSERT_NE(hide, host.calls.end());
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "hide sticky-1"), 1) << "hidden once on entering";
  // The search starts at the hide call, so a show recorded before it would not satisfy the check.
  EXPECT_NE(std::find(hide, host.calls.end(), "show sticky-1"), host.calls.end());
  ASSERT_EQ(done_to("pet").size(), 1u);
  EXPECT_EQ(done_to("pet")[0]["cancelled"], false);
}

TEST_F(StickyTearoffTest, APointerReadFailingMidDragIsReadAgainNotTakenAsTheRelease) {
  zone = std::array<double, 4>{600, 256, 920, 676};
  // An empty entry is a read that failed. The script has six entries and ends inside the zone, so
  // taking a failure for a release would stop early and place the note outside.
  tear({held(100, 100), std::nullopt, std::nullopt, held(700, 400), std::nullopt, up(700, 400)});
  EXPECT_EQ(host.pointer_reads, 6u) << "every failed read is followed by another";
  for (const char* target : {"pet", "notes", "sticky-1"}) {
    const auto done = done_to(target);
    ASSERT_EQ(done.size(), 1u) << target;
    EXPECT_EQ(done[0]["cancelled"], true) << target << ": released over the notes window, after the failed reads";
  }
  EXPECT_EQ(sent("sticky-1", "sticky-press-in"), 0u) << "not placed at the first failed read";
}

// Covers a button already up at the first read. Cancelling then takes a point at least 12 pixels
// inside the zone, so 611 is placed and 612 is cancelled; with no zone or no readable pointer the
// note is placed.
TEST_F(StickyTearoffTest, ReleasedBeforeTheFirstStepIsPlacedUnlessWellInside) {
  struct Row {
    const char* name;
    std::optional<std::array<double, 4>> zone;
    std::optional<PointerSample> pointer;
    bool cancelled;
  };
  const std::array<double, 4> z{600, 256, 920, 676};
  const Row rows[] = {
      {"well inside", z, up(700, 400), true},
      {"11 px from the left edge", z, up(611, 400), false},
      {"12 px from the left edge", z, up(612, 400), true},
      {"no drop zone", std::nullopt, up(700, 400), false},
      {"unreadable cursor", z, std::nullopt, false},
      {"outside", z, up(100, 100), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    host.events.clear();
    zone = row.zone;
    (void)sticky.sync({});
    // Empties the queue after the previous row's note was closed, so tear() runs only the work of
    // its own row.
    run_workers();
    tear({row.pointer});
    const auto done = done_to("notes");
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back()["cancelled"], row.cancelled);
  }
}

TEST_F(StickyTearoffTest, HeldForSixtySecondsIsPlacedWhereItStands) {
  tear({held(400, 300)});
  const auto done = done_to("pet");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["cancelled"], false);
  // The single entry answers every read as held, so only the time limit can end the loop. One read
  // per 8 ms over 60 seconds makes 7500, and the check allows one fewer.
  EXPECT_GE(host.pointer_reads, 60000u / 8u - 1);
}

TEST_F(StickyTearoffTest, ClosingTheSlotDuringTheDragStopsTheThread) {
  notes_visible = true;
  (void)sticky.sync({torn(1, "n1")});
  host.events.clear();
  // The drag thread is queued but has not run yet. Closing the slot sends the cancelled message to
  // the notes window, and the thread then stops before its first pointer read.
  sticky.close_slot_locked_by_command(1);
  host.pointer_script = {held(100, 100), up(100, 100)};
  run_workers();
  EXPECT_EQ(done_to("pet").size(), 0u) << "the thread sends nothing once the flag is gone";
  ASSERT_EQ(done_to("notes").size(), 1u);
  EXPECT_EQ(done_to("notes")[0].dump(), R"({"slot":1,"noteId":"n1","cancelled":true})");
  EXPECT_EQ(host.pointer_reads, 0u);
}

}  // namespace
}  // namespace pawvella
