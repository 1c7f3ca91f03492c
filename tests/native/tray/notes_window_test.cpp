#include "tray/core/notes_window.h"

#include <gtest/gtest.h>

#include "fake_windows_host.h"

namespace pawvella {
namespace {

using Kind = SecondaryWindowEvent::Kind;
using namespace std::chrono_literals;

class NotesWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const SecondaryMember& member : secondary_members()) member.flag->store(false);
    FakeWindow pet;
    pet.visible = true;
    pet.rect = {1200, 600, 300, 300};
    host.add_window("pet", pet);
  }
  NotesWindowDeps deps() {
    NotesWindowDeps d;
    d.read_notes_state = [this] { return state_text; };
    d.load_position = [this] { return saved; };
    d.store_position = [this](int32_t x, int32_t y, double dpi) -> std::optional<std::string> {
      stores.push_back({x, y, dpi});
      return std::nullopt;
    };
    d.pet_docked = [this] { return docked; };
    d.publish_layering = [this](bool open, bool top) { layering = {open, top}; };
    d.sweep_pending_slots = [this] { ++sweeps; };
    return d;
  }
  FakeWindowsHost host;
  std::shared_ptr<WindowCtlState> ctl = std::make_shared<WindowCtlState>();
  SecondaryWindows windows{host, ctl};
  std::optional<std::string> state_text;
  std::optional<NotesSavedPos> saved;
  bool docked = false;
  std::vector<NotesSavedPos> stores;
  std::pair<bool, bool> layering{false, false};
  int sweeps = 0;
  NotesWindow notes{host, windows, deps()};

  PhysRect rect() { return host.windows.at("notes").rect; }
  // The window shell's move: the rectangle changes and a move event follows.
  void user_move(int32_t x, int32_t y) {
    host.windows.at("notes").rect.x = x;
    host.windows.at("notes").rect.y = y;
    host.fire("notes", Kind::kMoved);
  }
};

TEST(NotesWindowRules, SizesAndPrefs) {
  struct Row {
    std::optional<double> w, h;
    double want_w, want_h;
  };
  const Row rows[] = {{std::nullopt, std::nullopt, 320, 476}, {1000, 100, 520, 360}, {300.6, 500.4, 301, 500},
                      {std::nan(""), 1e9, 320, 720}, {-5, 719.5, 280, 720}};
  for (const Row& row : rows) EXPECT_EQ(notes_window_size(row.w, row.h), std::make_pair(row.want_w, row.want_h));

  const auto prefs = parse_notes_window_prefs(R"({"uiPrefs":{"compact":true,"alwaysOnTop":false,"width":400,"height":"9"}})");
  EXPECT_TRUE(prefs.compact);
  EXPECT_FALSE(prefs.always_on_top);
  EXPECT_EQ(prefs.width, 400);
  EXPECT_FALSE(prefs.height) << "a text is not a number";
  for (const char* bad : {"", "{", "[]", R"({"uiPrefs":[]})", R"({"uiPrefs":{"compact":1}})"}) {
    const auto d = parse_notes_window_prefs(std::string(bad));
    EXPECT_FALSE(d.compact) << bad;
    EXPECT_TRUE(d.always_on_top) << bad;
  }
}

TEST(NotesWindowRules, SavedPositionNeedsSixtyFourPixelsOnSomeMonitor) {
  const std::vector<PhysRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Row {
    NotesSavedPos pos;
    bool usable;
  };
  const Row rows[] = {
      {{100, 100, 1.0}, true},
      {{1920 - 64, 100, 1.0}, true},     // 64 px left on the first monitor
      {{1920 - 63 - 320, 1080 - 63, 1.0}, false},  // 63 px down
      {{-320 + 63, 100, 1.0}, false},
      {{3200 - 64, 1024 - 64, 2.0}, true},
      {{3200 - 63, 100, 1.0}, false},
      {{2147483000, 2147483000, 1.0}, false},  // sums saturate instead of wrapping
  };
  for (const Row& row : rows)
    EXPECT_EQ(notes_saved_position_usable(row.pos, 320, 476, monitors), row.usable) << row.pos.x << "," << row.pos.y;
}

TEST(NotesWindowRules, PlacesBesidePetOrAtTheRight) {
  const WorkArea area{0, 0, 1920, 1040, 1.0};
  // Left of the pet, bottoms aligned, 14 px apart.
  EXPECT_EQ(place_notes_beside(PhysRect{1200, 600, 300, 300}, area, 320, 476), (IntPos{1200 - 320 - 14, 900 - 476}));
  // No room on the left: to the right.
  EXPECT_EQ(place_notes_beside(PhysRect{100, 600, 300, 300}, area, 320, 476), (IntPos{414, 424}));
  // Right side clamped inside the margin; top clamped too.
  EXPECT_EQ(place_notes_beside(PhysRect{20, 0, 1800, 100}, area, 320, 476), (IntPos{1920 - 320 - 16, 16}));
  // At scale 2 every gap doubles.
  EXPECT_EQ(place_notes_beside(PhysRect{2000, 1000, 600, 600}, WorkArea{0, 0, 3840, 2080, 2.0}, 320, 476),
            (IntPos{2000 - 640 - 28, 1600 - 952}));
  // No anchor (or one without width): right edge, centred height.
  EXPECT_EQ(place_notes_beside(std::nullopt, area, 320, 476), (IntPos{1584, 282}));
  EXPECT_EQ(place_notes_beside(PhysRect{0, 0, 0, 0}, area, 320, 476), (IntPos{1584, 282}));
}

TEST(NotesWindowRules, CompactPullbackKeepsTwelvePixels) {
  const WorkArea area{0, 0, 1920, 1040, 1.0};
  EXPECT_EQ(notes_compact_pullback(IntPos{500, 1000}, area, 320, 96), (IntPos{500, 1040 - 96 - 12}));
  EXPECT_FALSE(notes_compact_pullback(IntPos{500, 400}, area, 320, 96));
  EXPECT_EQ(notes_compact_pullback(IntPos{1900, 5}, area, 320, 96), (IntPos{1920 - 320 - 12, 12}));
}

TEST_F(NotesWindowTest, FirstOpenPlacesBesidePetThenReopenKeepsPlace) {
  ASSERT_TRUE(notes.open());
  EXPECT_EQ(rect().x, 1200 - 320 - 14);
  EXPECT_EQ(rect().y + rect().h, 900) << "bottoms aligned";
  EXPECT_TRUE(host.windows.at("notes").visible);
  EXPECT_TRUE(secondary_flags().notes.load());
  EXPECT_EQ(layering, std::make_pair(true, true));
  ASSERT_EQ(host.events_named("secondary-windows-changed").size(), 1u);
  EXPECT_EQ(host.events_named("secondary-windows-changed")[0].payload["notes"], true);

  // The order of the show: un-minimise, zoom, show, on top, focus.
  std::vector<std::string> tail(host.calls.end() - 5, host.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"unminimize notes", "zoom notes", "show notes", "on-top notes", "focus notes"}));

  user_move(50, 60);
  host.calls.clear();
  ASSERT_TRUE(notes.open());
  EXPECT_EQ(rect().x, 50) << "an open window keeps its place";
  EXPECT_EQ(host.count_calls("min 280x360 notes"), 0u);
  EXPECT_EQ(host.count_calls("create notes"), 0u);
}

TEST_F(NotesWindowTest, SavedPositionAndPrefsAreUsedByANewBuild) {
  saved = NotesSavedPos{40, 50, 1.0};
  state_text = R"({"uiPrefs":{"compact":true,"alwaysOnTop":false,"width":400}})";
  ASSERT_TRUE(notes.open());
  EXPECT_EQ(rect(), (PhysRect{40, 50, 400, 96}));
  EXPECT_EQ(host.count_calls("min 280x96 notes"), 1u);
  EXPECT_EQ(host.count_calls("not-on-top notes"), 1u);
  EXPECT_FALSE(notes.always_on_top());

  notes.close_task();
  saved = NotesSavedPos{-5000, 50, 1.0};  // off every monitor
  state_text.reset();
  ASSERT_TRUE(notes.open());
  EXPECT_EQ(rect().x, 1200 - 320 - 14) << "an unusable saved position is ignored";
}

TEST_F(NotesWindowTest, DockedPetIsNoAnchorAndGamesAre) {
  docked = true;
  FakeWindow game;
  game.visible = true;
  game.rect = {900, 100, 400, 500};
  host.add_window("restaurant", game);
  ASSERT_TRUE(notes.open());
  EXPECT_EQ(rect().x, 900 - 320 - 14);
}

TEST_F(NotesWindowTest, ResizeAnswersClampedSizeAndCompactOverridesHeight) {
  EXPECT_EQ(notes.resize(1000, 100, true), std::make_pair(520.0, 360.0)) << "no window: still answered";
  EXPECT_TRUE(host.calls.empty());
  ASSERT_TRUE(notes.open());
  host.calls.clear();
  EXPECT_EQ(notes.resize(1000, 100, true), std::make_pair(520.0, 360.0));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"min 280x96 notes", "size 520x96 notes"}));
  EXPECT_EQ(rect().w, 520);
  EXPECT_EQ(rect().h, 96);
}

TEST_F(NotesWindowTest, CompactNearBottomPullsUpOnlyAsNeeded) {
  ASSERT_TRUE(notes.open());
  host.windows.at("notes").rect.y = 1000;
  notes.set_compact(true, 320, 476);
  EXPECT_EQ(rect().y, 1040 - 96 - 12);
  EXPECT_EQ(rect().h, 96);
  host.calls.clear();
  host.windows.at("notes").rect.y = 500;
  notes.set_compact(false, 320, 476);
  EXPECT_EQ(host.count_calls("move 0,0 notes"), 0u);
  EXPECT_EQ(rect().y, 500) << "a window inside the work area is not moved";
}

TEST_F(NotesWindowTest, DragWritesOnceAfterTheLastMove) {
  ASSERT_TRUE(notes.open());
  for (int i = 0; i < 20; ++i) {  // two seconds of moves, one every 100 ms
    user_move(100 + i, 200);
    host.fake_clock.advance(100ms);
    notes.run_due();
  }
  EXPECT_TRUE(stores.empty());
  host.fake_clock.advance(249ms);
  notes.run_due();
  EXPECT_TRUE(stores.empty()) << "349 ms after the last move";
  host.fake_clock.advance(1ms);
  notes.run_due();
  ASSERT_EQ(stores.size(), 1u);
  EXPECT_EQ(stores[0].x, 119);
  notes.run_due();
  EXPECT_EQ(stores.size(), 1u);
}

TEST_F(NotesWindowTest, CloseSavesAndAPendingWriteFindsTheWindowGone) {
  ASSERT_TRUE(notes.open());
  user_move(300, 200);
  notes.close_task();
  ASSERT_EQ(stores.size(), 1u) << "the close path saves";
  EXPECT_FALSE(secondary_flags().notes.load());
  EXPECT_GE(sweeps, 1) << "prewarmed slots are swept after a close";
  EXPECT_EQ(layering.first, false);
  host.fake_clock.advance(400ms);
  notes.run_due();
  EXPECT_EQ(stores.size(), 1u);
}

TEST_F(NotesWindowTest, MinimisedParkedOrHiddenWindowsAreNeverSaved) {
  ASSERT_TRUE(notes.open());
  host.windows.at("notes").minimized = true;
  notes.persist_position();
  host.windows.at("notes").minimized = false;
  host.windows.at("notes").rect.x = -20000;
  notes.persist_position();
  host.windows.at("notes").rect.x = 10;
  host.windows.at("notes").visible = false;
  notes.persist_position();
  EXPECT_TRUE(stores.empty());
  host.windows.at("notes").visible = true;
  host.windows.at("notes").rect.y = -19999;
  notes.persist_position();
  EXPECT_EQ(stores.size(), 1u) << "-19999 itself is on screen";
}

TEST_F(NotesWindowTest, ToggleShowsAHiddenWindowAndClosesAVisibleOne) {
  ASSERT_TRUE(notes.open());
  host.windows.at("notes").visible = false;
  EXPECT_TRUE(notes.toggle()) << "hidden but existing: shown";
  EXPECT_TRUE(host.windows.at("notes").visible);
  EXPECT_FALSE(notes.toggle());
  EXPECT_FALSE(secondary_flags().notes.load());
  EXPECT_FALSE(host.exists("notes"));
  EXPECT_EQ(stores.size(), 1u);
  EXPECT_TRUE(notes.toggle()) << "closed: built anew";
  EXPECT_EQ(notes.generation(), 2u);
}

TEST_F(NotesWindowTest, EventsOfAnOldGenerationDoNothing) {
  host.defer_destroy = true;
  ASSERT_TRUE(notes.open());
  auto old_handlers = host.windows.at("notes").handlers;
  EXPECT_FALSE(notes.toggle());
  host.finish_destroy("notes");
  ASSERT_TRUE(notes.open());
  const size_t announced = host.events_named("secondary-windows-changed").size();
  for (auto& handler : old_handlers) handler({Kind::kDestroyed});
  EXPECT_TRUE(secondary_flags().notes.load());
  EXPECT_EQ(host.events_named("secondary-windows-changed").size(), announced);
  // The user's close request of the current window saves and clears the flag.
  host.fire("notes", Kind::kCloseRequested);
  EXPECT_FALSE(secondary_flags().notes.load());
  EXPECT_EQ(stores.size(), 2u);
}

TEST_F(NotesWindowTest, BuildFailureLogsAndAnswersFalse) {
  host.failing_modes["notes/SharedPetEnv"] = "boom";
  host.failing_modes["notes/DefaultFreshEnv"] = "boom";
  host.failing_modes["notes/IsolatedFallbackDataDir"] = "boom";
  EXPECT_FALSE(notes.open());
  EXPECT_FALSE(secondary_flags().notes.load());
  EXPECT_EQ(host.lines.back(), "[tray] Failed to open notes window: boom");
}

TEST_F(NotesWindowTest, DropZoneLeavesTheHeaderBandOut) {
  EXPECT_FALSE(notes.drop_zone());
  ASSERT_TRUE(notes.open());
  const PhysRect r = rect();
  const auto zone = notes.drop_zone();
  ASSERT_TRUE(zone);
  EXPECT_EQ(*zone, (std::array<double, 4>{double(r.x), r.y + 56.0, double(r.x + r.w), double(r.y + r.h)}));
  host.windows.at("notes").rect.h = 100;  // 48 + 56 is not below 100
  EXPECT_EQ((*notes.drop_zone())[1], r.y);
}

}  // namespace
}  // namespace pawvella
