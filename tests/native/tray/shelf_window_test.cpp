/*
 * Runs the shelf part of SecondaryWindows against a fake window host and checks the calls, events
 * and rectangles it leaves behind. Each test builds the object through make(), optionally with a
 * stored state as JSON text, then opens, toggles, resizes or destroys the shelf. The results
 * appear in two places: the host's records, and the flags in the shared ctl state and the global
 * secondary flags. Several tests clear the recorded calls midway, so that later counts cover only
 * the step after it.
 */
#include <gtest/gtest.h>

#include "fake_windows_host.h"
#include "tray/core/secondary_windows.h"

namespace pawvella {
namespace {

using Kind = SecondaryWindowEvent::Kind;

class ShelfWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These flags are reached through a free function and outlive a fixture, so a shelf left open
    // by one test would look open to the next.
    for (const SecondaryMember& member : secondary_members()) member.flag->store(false);
    FakeWindow pet;
    // The drawer is placed relative to this rectangle, so the expected positions below are worked
    // out from its left edge 1000, top 500 and size 300.
    pet.rect = {1000, 500, 300, 300};
    host.add_window("pet", pet);
  }
  SecondaryWindows make(std::optional<std::string> stored = std::nullopt) {
    QuickMenuFeeds feeds;
    // The text is captured by value, as the feed is called after make() has returned.
    feeds.stored_shelf_state = [stored] { return stored; };
    return SecondaryWindows(host, ctl, feeds);
  }
  // Counts shelf calls by their opening word, for checks where the numbers in the call do not
  // matter. rfind with position 0 matches only at the start of the string.
  size_t calls_starting(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& call : host.calls) n += call.rfind(prefix, 0) == 0 && call.find("file-shelf") != std::string::npos;
    return n;
  }
  FakeWindowsHost host;
  std::shared_ptr<WindowCtlState> ctl = std::make_shared<WindowCtlState>();
};

TEST_F(ShelfWindowTest, NewDrawerIsSizedFromTheRecordAndPlacedBesideThePet) {
  auto windows = make(R"({"windowWidth":900,"windowHeight":271.5,"layoutMode":"drawer"})");
  windows.open_shelf_window();
  // The stored 900 is cut to the 720 maximum and 271.5 is raised to the 280 minimum, the same
  // bounds that the limits call carries.
  EXPECT_EQ(host.count_calls("size 720x280 file-shelf"), 1u);
  EXPECT_EQ(host.count_calls("limits 272x280 720x680 file-shelf"), 1u);
  const PhysRect rect = host.windows["file-shelf"].rect;
  // That gives x = 268, a gap of 12 between drawer and pet. Vertically the two centres line up:
  // 500 + 10 = 510.
  EXPECT_EQ(rect.x, 1000 - 720 - 12) << "left of the pet";
  EXPECT_EQ(rect.y, 500 + (300 - 280) / 2);
  EXPECT_TRUE(host.windows["file-shelf"].visible);
  EXPECT_EQ(host.count_calls("focusable file-shelf"), 1u);
  EXPECT_EQ(host.count_calls("on-top file-shelf"), 1u);
  EXPECT_TRUE(ctl->shelf_open.load());
  EXPECT_TRUE(ctl->shelf_window_rect.get().has_value());
  const auto requests = host.events_named("shelf-request-state");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "pet");
  EXPECT_EQ(requests[0].payload.dump(), R"({"source":"open","ephemeralClothesline":false})");
  EXPECT_EQ(host.events_named("file-shelf-shown").at(0).payload.dump(), "{}");

  windows.close_shelf_window();
  const auto hidden = host.events_named("file-shelf-hidden");
  ASSERT_EQ(hidden.size(), 2u);
  EXPECT_EQ(hidden[0].target, "pet") << "the pet first, then the shelf";
  EXPECT_EQ(hidden[1].target, "file-shelf");
  EXPECT_FALSE(ctl->shelf_window_rect.get().has_value());

  host.calls.clear();
  windows.open_shelf_window();
  EXPECT_EQ(calls_starting("size "), 0u) << "an existing drawer keeps its size";
  EXPECT_EQ(calls_starting("move "), 0u) << "and its place";
}

TEST_F(ShelfWindowTest, DrawerNearTheLeftEdgeOpensRight) {
  // Even the narrowest drawer, 272 wide, would start at 100 - 272 - 12 = -184, so the left side
  // has no room and the drawer lands at 412.
  host.windows["pet"].rect = {100, 500, 300, 300};
  auto windows = make();
  windows.open_shelf_window();
  EXPECT_EQ(host.windows["file-shelf"].rect.x, 100 + 300 + 12);
}

TEST_F(ShelfWindowTest, TopEdgeRevealShowsAnUnfocusedClotheslineWithoutGrace) {
  ctl->top_edge_reveal.store(true);
  // The record says drawer, yet this way of opening still yields the clothesline.
  auto windows = make(R"({"layoutMode":"drawer","items":[{"path":"/a"},{"path":"/b"}]})");
  windows.open_shelf_window(false, true);
  EXPECT_TRUE(ctl->shelf_clothesline.load());
  EXPECT_TRUE(ctl->shelf_auto_reveal.load());
  EXPECT_FALSE(ctl->shelf_reveal_hold.load());
  EXPECT_EQ(host.count_calls("not-focusable file-shelf"), 1u);
  EXPECT_EQ(host.count_calls("focus file-shelf"), 0u);
  EXPECT_EQ(host.count_calls("limits 316x236 316x236 file-shelf"), 1u) << "two loose items; min = max";
  // Centred on a 1920-wide monitor: x = 802, flush with the top edge.
  EXPECT_EQ(host.windows["file-shelf"].rect.x, (1920 - 316) / 2);
  EXPECT_EQ(host.windows["file-shelf"].rect.y, 0);
  EXPECT_EQ(host.events_named("shelf-request-state").back().payload.dump(),
            R"({"source":"top_edge","ephemeralClothesline":true})");
}

TEST_F(ShelfWindowTest, ToggleFlipsAndLayoutModeAnswersTheSize) {
  auto windows = make();
  EXPECT_TRUE(windows.toggle_shelf_window());
  EXPECT_FALSE(windows.toggle_shelf_window());
  EXPECT_FALSE(secondary_flags().file_shelf.load());
  EXPECT_TRUE(windows.toggle_shelf_window());

  // A small monitor makes the clothesline meet its bounds: both widths below are 600 - 64 = 536,
  // and the popover height is 400 - 32 = 368.
  host.monitor = WorkArea{0, 0, 600, 400, 1.0};
  EXPECT_EQ(windows.set_shelf_layout_mode("clothesline", std::nullopt, std::nullopt, true, 6, false),
            (std::pair<int, int>{536, 236}));
  EXPECT_TRUE(ctl->shelf_pinned.load());
  EXPECT_EQ(windows.set_shelf_layout_mode("clothesline", std::nullopt, std::nullopt, std::nullopt, 1, true),
            (std::pair<int, int>{536, 368})) << "the popover on a 400-high area";
  EXPECT_TRUE(ctl->shelf_popover_open.load());
  host.calls.clear();
  EXPECT_EQ(windows.set_shelf_layout_mode("drawer", 500, 400, std::nullopt, 0, false), (std::pair<int, int>{500, 400}));
  EXPECT_FALSE(ctl->shelf_clothesline.load());
  EXPECT_FALSE(ctl->shelf_popover_open.load());
  EXPECT_EQ(calls_starting("move "), 1u) << "back beside the pet";
}

TEST_F(ShelfWindowTest, WithoutAWindowTheSizesAreOnlyComputed) {
  auto windows = make();
  EXPECT_EQ(windows.set_shelf_layout_mode("clothesline", std::nullopt, std::nullopt, std::nullopt, 2, true),
            (std::pair<int, int>{568, 584}));
  // The width 100 is raised to the minimum of 272, and the height left out comes back as 380.
  EXPECT_EQ(windows.set_shelf_window_size(100, std::nullopt), (std::pair<int, int>{272, 380}));
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ShelfWindowTest, AStaleDestroyedEventChangesNothing) {
  auto windows = make();
  windows.open_shelf_window();
  // Copied while the first window still exists, since destroying it removes the host's entry. The
  // copy then plays a late event from the old window after a new one has opened.
  const SecondaryEventHandler old_handler = host.windows["file-shelf"].handlers.at(0);
  windows.destroy_shelf_window();
  EXPECT_FALSE(host.exists("file-shelf"));
  windows.open_shelf_window();
  ASSERT_TRUE(ctl->shelf_open.load());
  old_handler(SecondaryWindowEvent{Kind::kDestroyed});
  EXPECT_TRUE(ctl->shelf_open.load());
  EXPECT_TRUE(secondary_flags().file_shelf.load());
  // The same event from the current window does clear both flags, which shows that the handler
  // tells windows apart and does not ignore the event altogether.
  host.fire("file-shelf", Kind::kDestroyed);
  EXPECT_FALSE(ctl->shelf_open.load());
  EXPECT_FALSE(secondary_flags().file_shelf.load());
}

TEST_F(ShelfWindowTest, FocusGainedTellsThePage) {
  auto windows = make();
  windows.open_shelf_window();
  host.fire("file-shelf", Kind::kFocusGained);
  const auto focus = host.events_named("file-shelf-window-focus");
  ASSERT_EQ(focus.size(), 1u);
  // The payload is a bare JSON true, not an object.
  EXPECT_EQ(focus[0].payload.dump(), "true");
}

}  // namespace
}  // namespace pawvella
