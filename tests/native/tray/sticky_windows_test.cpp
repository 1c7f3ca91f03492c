#include "tray/core/sticky_windows.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_windows_host.h"

namespace pawvella {
namespace {

using Kind = SecondaryWindowEvent::Kind;
using namespace std::chrono_literals;

StickyWindowSpec spec(int slot, std::string note, bool topmost = false) {
  StickyWindowSpec s;
  s.slot = slot;
  s.note_id = std::move(note);
  s.topmost = topmost;
  return s;
}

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
    d.spawn = [this](std::function<void()> body) { workers.push_back(std::move(body)); };
    return d;
  }
  void run_workers() {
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
  std::vector<std::function<void()>> workers;
  StickyWindows sticky{host, windows, deps()};
};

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
  EXPECT_FALSE(sa.h);
  auto b = read_sticky_window_spec(items[1], d);
  ASSERT_TRUE(std::holds_alternative<StickyWindowSpec>(b));
  EXPECT_EQ(std::get<StickyWindowSpec>(b).y, 20);
  struct Row {
    size_t index;
    const char* detail;
  };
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
  const IntPos want[] = {{right, 24}, {right - 10, 24 + 217}, {right, 24 + 434},
                         {right - 274, 24}, {right - 274 - 10, 24 + 217}, {right - 274, 24 + 434}};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(sticky_layout_position(area, i, 256, 252), want[i - 1]) << i;
  EXPECT_EQ(sticky_layout_position(area, 9, 256, 252), want[5]) << "an index above 6 counts as 6";
  EXPECT_EQ(sticky_window_size(100, 9999), std::make_pair(180.0, 560.0));
  EXPECT_EQ(sticky_window_size(std::nullopt, std::nan("")), std::make_pair(256.0, 252.0));
  const std::vector<PhysRect> monitors{{0, 0, 1920, 1080}};
  EXPECT_FALSE(sticky_stored_position_usable(-32000, -32000, 256, 252, monitors));
  EXPECT_FALSE(sticky_stored_position_usable(1920 - 63, 10, 256, 252, monitors));
  EXPECT_TRUE(sticky_stored_position_usable(1920 - 64, 10, 256, 252, monitors));
  EXPECT_TRUE(sticky_stored_position_usable(5000, 5000, 256, 252, {}));
}

TEST_F(StickyWindowsTest, SyncKeepsTheLastItemPerSlotAndDropsOthers) {
  auto later = spec(3, "b");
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
  s.note_id = "m";
  s.x = -32000;
  s.y = -32000;
  sticky.sync({s});
  EXPECT_EQ(host.windows.at("sticky-2").rect.x, 1920 - 24 - 256 - 10) << "the parking spot falls back to the layout";
}

TEST_F(StickyWindowsTest, ResyncOfAVisibleWindowNeitherPlacesNorShowsButClearsTheDragLook) {
  sticky.sync({spec(1, "a")});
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
  host.finish_destroy("sticky-1");
  EXPECT_EQ(sticky.sync({spec(1, "b")}), (std::vector<int>{1}));
  EXPECT_EQ(host.count_calls("create sticky-1"), 2u);
  EXPECT_TRUE(sticky.holds_note(1));
}

TEST_F(StickyWindowsTest, MovesReportOnce320MsAfterTheLastMove) {
  sticky.sync({spec(1, "a")});
  for (int i = 0; i < 5; ++i) host.fire("sticky-1", Kind::kMovedOrResized);
  ASSERT_EQ(workers.size(), 1u) << "one report thread per slot";
  host.windows.at("sticky-1").rect = {300, 400, 256, 252};
  run_workers();
  ASSERT_EQ(sent("pet", "sticky-pos-moved"), 1u);
  EXPECT_EQ(host.events.back().payload, (nlohmann::ordered_json{{"slot", 1}, {"x", 300}, {"y", 400}, {"dpi", 1.0}}));
  host.fire("sticky-1", Kind::kMovedOrResized);
  host.windows.at("sticky-1").minimized = true;
  run_workers();
  host.windows.at("sticky-1").minimized = false;
  host.windows.at("sticky-1").rect.x = -20000;
  host.fire("sticky-1", Kind::kMovedOrResized);
  run_workers();
  EXPECT_EQ(sent("pet", "sticky-pos-moved"), 1u) << "minimised or parked windows report nothing";
}

TEST_F(StickyWindowsTest, RehomeAllUsesTheFirstLayoutPositionsAndLowersLater) {
  sticky.sync({spec(2, "a"), spec(5, "b"), spec(6, "c")});
  sticky.rehome_all();
  const int32_t right = 1920 - 24 - 256;
  EXPECT_EQ(host.windows.at("sticky-2").rect.x, right);
  EXPECT_EQ(host.windows.at("sticky-5").rect.x, right - 10);
  EXPECT_EQ(host.windows.at("sticky-6").rect.y, 24 + 434);
  EXPECT_EQ(sent("pet", "sticky-pos-moved"), 3u);
  EXPECT_EQ(sent("sticky-5", "sticky-ping"), 1u);
  ASSERT_EQ(workers.size(), 1u) << "one lowering thread for all";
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
  sticky.focus(4, true);
  EXPECT_EQ(host.windows.at("sticky-4").rect.x, 1920 - 24 - 256 - 274);
}

TEST_F(StickyWindowsTest, ReviveShowsHiddenNotesInTheirLayers) {
  sticky.sync({spec(1, "a", true), spec(2, "b")});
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
  std::atomic<bool> go{false};
  std::mutex host_mutex;  // the fake host is not thread-safe; the slot logic is what is under test
  auto body = [&](int kind) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
      std::lock_guard lock(host_mutex);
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
  int pending = 0;
  for (int slot = 1; slot <= 6; ++slot) {
    pending += sticky.pending(slot);
    EXPECT_FALSE(sticky.pending(slot) && sticky.holds_note(slot)) << slot;
  }
  EXPECT_LE(pending, 1);
}

}  // namespace
}  // namespace pawvella
