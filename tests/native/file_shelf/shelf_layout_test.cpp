/*
 * Pins down the geometry of the shelf window in its two forms, the drawer and the clothesline. The
 * stored JSON record is read into layout inputs, whose entry count and pinned flag correspond to
 * what the clothesline layout takes, while width and height go through the drawer's clamping.
 * Expected numbers are exact, so a changed margin or limit shows up here.
 */
#include "file_shelf/shelf_layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(ShelfLayoutInputs, ReadsTheRecordAndCountsPocketsPlusLooseItems) {
  // The empty and the repeated group id add no pocket, leaving g1 and g2. Items in g1 are covered
  // by its pocket; an unknown, absent or empty groupId makes an item loose.
  const auto inputs = shelf_layout_inputs(
      R"({"windowWidth":900,"windowHeight":"tall","layoutMode":"clothesline","clotheslinePinned":true,)"
      R"("groups":[{"id":"g1"},{"id":"g2"},{"id":""},{"id":"g1"}],)"
      R"("items":[{"groupId":"g1"},{"groupId":"g1"},{"groupId":"zz"},{},{"groupId":""}]})");
  EXPECT_EQ(inputs.window_width, 900.0);
  EXPECT_EQ(inputs.window_height, std::nullopt);
  EXPECT_TRUE(inputs.clothesline);
  EXPECT_TRUE(inputs.pinned);
  EXPECT_EQ(inputs.entries, 5u) << "two pockets and three loose items";
  const auto fallback = shelf_layout_inputs("{oops");
  EXPECT_FALSE(fallback.clothesline);
  EXPECT_EQ(fallback.entries, 0u);
  EXPECT_FALSE(shelf_layout_inputs(R"({"layoutMode":"Clothesline"})").clothesline);
}

TEST(DrawerSize, ClampsAndRoundsHalvesAway) {
  struct Row {
    std::optional<double> w, h;
    int width, height;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Width is held to 272–720 and height to 280–680. NaN is treated like a missing value and gives
  // the default 520.
  const Row rows[] = {{900, 100, 720, 280}, {271.5, 1000, 272, 680}, {std::nullopt, std::nullopt, 520, 380},
                      {nan, 400.5, 520, 401}, {100, 300, 272, 300}};
  for (const Row& row : rows) {
    const LogicalSize size = drawer_size(row.w, row.h);
    EXPECT_EQ(size.width, row.width);
    EXPECT_EQ(size.height, row.height);
  }
}

TEST(ClotheslineLayout, WidthsByEntriesAndArea) {
  const MonitorArea wide{0, 0, 1920, 1040, 1.0};
  // These rows fit 108 + 104 per entry, held between 224 and 680: one entry gives 212 and is
  // raised, five give 628, six give 732 and are cut. An empty shelf has its own width of 400.
  const std::pair<uint64_t, int> widths[] = {{0, 400}, {1, 224}, {2, 316}, {5, 628}, {6, 680}, {20, 680}};
  for (const auto& [entries, width] : widths) {
    const auto placed = clothesline_layout(wide, entries, false);
    EXPECT_EQ(placed.size.width, width) << entries;
    EXPECT_EQ(placed.size.height, 236);
    EXPECT_EQ(placed.x, (1920 - width) / 2);
    EXPECT_EQ(placed.y, 0);
  }
  EXPECT_EQ(clothesline_layout(MonitorArea{0, 0, 600, 800, 1.0}, 6, false).size.width, 536);
  // Positions are in physical pixels while sizes are logical, so the width of 224 counts as 448
  // when centring: x is 1796.
  const auto scaled = clothesline_layout(MonitorArea{100, 30, 3840, 2000, 2.0}, 1, false);
  EXPECT_EQ(scaled.x, 100 + (3840 - 448) / 2);
  EXPECT_EQ(scaled.y, 30);
}

TEST(ClotheslineLayout, PopoverWidensAndHeightFollowsTheArea) {
  auto placed = clothesline_layout(MonitorArea{0, 0, 1920, 1040, 1.0}, 1, true);
  EXPECT_EQ(placed.size.width, 568);
  EXPECT_EQ(placed.size.height, 584);
  // The height is the area's less 32, here 368, with a ceiling of 584 and a floor of 320; the
  // 200-high area gives 168 and is raised.
  placed = clothesline_layout(MonitorArea{0, 0, 1920, 400, 1.0}, 1, true);
  EXPECT_EQ(placed.size.height, 368);
  placed = clothesline_layout(MonitorArea{0, 0, 1920, 200, 1.0}, 1, true);
  EXPECT_EQ(placed.size.height, 320);
  placed = clothesline_layout(std::nullopt, 2, true);
  EXPECT_EQ(placed.x, 240);
  EXPECT_EQ(placed.y, 28);
  EXPECT_EQ(placed.size.width, 568);
  EXPECT_EQ(placed.size.height, 584);
  EXPECT_EQ(clothesline_layout(std::nullopt, 2, false).size.width, 316);
}

TEST(DrawerPosition, LeftOfThePetElseRightAndInsideTheArea) {
  const MonitorArea area{0, 0, 1920, 1080, 1.0};
  // x is 1000 - 520 - 12 = 468, and y centres the drawer on the pet: 500 + 150 - 190 = 460. For a
  // pet at 100 the left side would be -432, so the drawer goes right, to 100 + 300 + 12. In the
  // third case y would be 860 and is held at 1080 - 380 - 12 = 688.
  EXPECT_EQ(drawer_position_near_pet({1000, 500, 300, 300}, 520, 380, area), (std::pair<int32_t, int32_t>{468, 460}));
  EXPECT_EQ(drawer_position_near_pet({100, 500, 300, 300}, 520, 380, area), (std::pair<int32_t, int32_t>{412, 460}));
  EXPECT_EQ(drawer_position_near_pet({1700, 900, 300, 300}, 520, 380, area), (std::pair<int32_t, int32_t>{1168, 688}));
  EXPECT_EQ(drawer_position_near_pet({100, 500, 300, 300}, 520, 380, std::nullopt),
            (std::pair<int32_t, int32_t>{-432, 460}));
}

TEST(ShelfHitRects, KeepsValidOnesUpTo96) {
  std::vector<ShelfHitRect> rects(120, ShelfHitRect{0.1, 0.1, 0.2, 0.2});
  EXPECT_EQ(keep_valid_hit_rects(rects).size(), 96u);
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<ShelfHitRect> mixed = {{0, 0, 0, 1}, {0, 0, 1, -1}, {inf, 0, 1, 1}, {0, 0, 1, NAN}, {0.5, 0.5, 0.1, 0.1}};
  const auto kept = keep_valid_hit_rects(mixed);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].x, 0.5);
}

}  // namespace
}  // namespace pawvella
