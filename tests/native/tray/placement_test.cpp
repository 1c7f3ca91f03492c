#include "tray/core/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pawvella {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(MinigameLayout, StandsInPlaceOfThePet) {
  struct Row {
    const char* name;
    PhysRect pet;
    WorkArea area;
    double scale;
    int32_t x, y;
    double w, h;
  };
  const WorkArea full{0, 0, 1920, 1040, 1.0};
  const Row table[] = {
      {"centred, bottom on the pet's bottom", {100, 600, 420, 330}, full, 1.0, 85, 620, 450, 310},
      {"clamped to the left margin", {-50, 600, 420, 330}, full, 1.0, 14, 620, 450, 310},
      {"clamped above the bottom margin", {100, 700, 420, 330}, full, 1.0, 85, 716, 450, 310},
      {"scale factor 1.5", {100, 600, 420, 330}, {0, 0, 1920, 1040, 1.5}, 1.0, 21, 465, 450, 310},
      {"shrunk to fit 1024 x 600", {100, 200, 420, 330}, {0, 0, 1024, 600, 1.0}, 2.0, 14, 14, 830, 572},
      {"fits 1280 x 720 unshrunk", {100, 200, 420, 330}, {0, 0, 1280, 720, 1.0}, 2.0, 14, 14, 900, 620},
      {"non-finite scale is 1", {100, 600, 420, 330}, full, kNaN, 85, 620, 450, 310},
  };
  for (const Row& row : table) {
    const MinigameOverlayLayout layout = minigame_window_size(row.pet, row.area, row.scale);
    EXPECT_EQ(layout.x, row.x) << row.name;
    EXPECT_EQ(layout.y, row.y) << row.name;
    EXPECT_EQ(layout.logical_w, row.w) << row.name;
    EXPECT_EQ(layout.logical_h, row.h) << row.name;
  }
  EXPECT_EQ(minigame_window_size({100, 600, 420, 330}, full, 1.0).to_json().dump(),
            R"({"x":85,"y":620,"logicalW":450.0,"logicalH":310.0,"side":"inplace"})");
}

TEST(MinigameResize, SizesKeepTheOuterCornerAndSkipSmallChanges) {
  // 2.0 on 1366 x 728: fits, 900 x 620.
  auto plan = plan_minigame_resize({100, 100, 450, 310}, WorkArea{0, 0, 1366, 728, 1.0}, 1.0, 2.0, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->width, 900);
  EXPECT_EQ(plan->height, 620);
  EXPECT_EQ(plan->position, (IntPos{100, 94})) << "the top edge stays, clamped above the bottom margin";
  // 2.0 on 1280 x 680 at 1.25: shrunk to logical 748 x 515, physical 935 x 644.
  plan = plan_minigame_resize({100, 18, 563, 388}, WorkArea{0, 0, 1280, 680, 1.25}, 1.25, 2.0, true);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->width, 935);
  EXPECT_EQ(plan->height, 644);
  // Within 2 px: nothing.
  EXPECT_FALSE(plan_minigame_resize({0, 0, 452, 308}, WorkArea{0, 0, 1920, 1040, 1.0}, 1.0, 1.0, false));
  // Lower-right quarter: the lower-right corner stays.
  plan = plan_minigame_resize({1400, 700, 450, 310}, WorkArea{0, 0, 1920, 1040, 1.0}, 1.0, 1.2, false);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->width, 540);
  EXPECT_EQ(plan->height, 372);
  EXPECT_EQ(plan->position.x + plan->width, 1850);
  EXPECT_EQ(plan->position.y + plan->height, 1010);
  // Anchored: the top-left corner stays.
  plan = plan_minigame_resize({1400, 600, 450, 310}, WorkArea{0, 0, 1920, 1040, 1.0}, 1.0, 1.2, true);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->position, (IntPos{1366, 600})) << "then clamped into the margins";
}

TEST(MinigameScale, QuantisedToFivePercentSteps) {
  struct Row {
    double in;
    uint32_t milli;
  };
  const Row table[] = {{1.37, 1350}, {3, 2000}, {0.1, 500}, {kNaN, 1000}, {1.025, 1050}, {-1, 500}};
  for (const Row& row : table) EXPECT_EQ(scale_to_milli(normalize_minigame_scale(row.in)), row.milli) << row.in;
}

TEST(ShopDodge, MovesBesideThePetOnlyWhenItCovers) {
  const WorkArea wide{0, 0, 1920, 1040, 1.0};
  // Far left of the pet: no move.
  EXPECT_FALSE(compute_shop_dodge_position({100, 500, 300, 300}, {800, 500, 420, 330}, wide));
  // Over the pet with more room on the right: right of the pet, same y.
  auto moved = compute_shop_dodge_position({300, 500, 300, 300}, {300, 500, 420, 330}, wide);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (IntPos{300 + 420 + 16, 500}));
  // Pet at the right edge: the clamped right candidate still covers, the left wins.
  moved = compute_shop_dodge_position({1500, 500, 300, 300}, {1500, 500, 420, 330}, wide);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (IntPos{1500 - 16 - 300, 500}));
  // Equal overlap: the side with more room.
  moved = compute_shop_dodge_position({800, 500, 300, 300}, {800, 500, 420, 330}, wide);
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (IntPos{800 - 16 - 300, 500}));
  // A result within 4 px: no move.
  EXPECT_FALSE(compute_shop_dodge_position({733, 500, 300, 300}, {300, 500, 420, 330}, wide));
  // At 1.5 the gap is 24 and the margin 21; 0.2 counts as 1.
  EXPECT_FALSE(compute_shop_dodge_position({300, 5, 300, 300}, {300, 500, 420, 330}, WorkArea{0, 0, 1920, 1040, 1.5}))
      << "5 + 300 is not within the 24 px gap of 500";
  moved = compute_shop_dodge_position({300, 0, 300, 300}, {300, 200, 420, 330}, WorkArea{0, 0, 1920, 1040, 1.5});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (IntPos{300 + 420 + 24, 21}));
  moved = compute_shop_dodge_position({300, 0, 300, 300}, {300, 200, 420, 330}, WorkArea{0, 0, 1920, 1040, 0.2});
  ASSERT_TRUE(moved);
  EXPECT_EQ(*moved, (IntPos{300 + 420 + 16, 14}));
  // Empty sizes: none.
  EXPECT_FALSE(compute_shop_dodge_position({800, 500, 0, 300}, {800, 500, 420, 330}, wide));
}

TEST(QuickMenuGeometry, SideChoiceAndLeastOverlap) {
  const BoxRect work{0, 0, 1920, 1040};
  // Pet docked at the right edge with room on the left: side 0, window right = box left + inset − spacing.
  SideChoice choice = choose_quick_menu_side({1700, 400, 1920, 700}, 336, 436, work, 10, 12);
  EXPECT_EQ(choice.side, 0);
  EXPECT_EQ(choice.position.x + 336, 1700 + 10 - 12);
  EXPECT_EQ(choice.position.y, 550 - 218);
  // Room only on the right.
  choice = choose_quick_menu_side({0, 400, 200, 700}, 336, 436, work, 10, 12);
  EXPECT_EQ(choice.side, 1);
  EXPECT_EQ(choice.position.x, 200 + 12 - 10);
  // A short work area filled by the pet: least overlap, left wins the tie with right.
  const BoxRect short_work{0, 0, 700, 300};
  choice = choose_quick_menu_side({100, 0, 600, 300}, 336, 436, short_work, 10, 12);
  EXPECT_EQ(choice.side, 4);
  EXPECT_EQ(choice.position, (IntPos{0, 0}));
}

TEST(QuickMenuGeometry, AnchorBoxFromHitRectangles) {
  const BoxRect work{0, 0, 1920, 1040};
  EXPECT_EQ(quick_menu_anchor_box(100, 100, 400, 300, {}, work), (BoxRect{156, 136, 444, 376})) << "default box";
  EXPECT_EQ(quick_menu_anchor_box(100, 100, 400, 300, {{0.5, 0.5, 0.125, 0.125}, {0.25, 0.625, 0.125, 0.25}}, work),
            (BoxRect{200, 250, 350, 363}));
  EXPECT_EQ(quick_menu_anchor_box(100, 100, 400, 300, {{kNaN, 0, 1, 1}, {0.2, 0.2, 0, 0.5}, {1.5, 0, 1, 1}}, work),
            (BoxRect{156, 136, 444, 376}))
      << "invalid and empty rectangles do not count";
  EXPECT_EQ(quick_menu_anchor_box(1800, 100, 400, 300, {{0, 0, 1, 1}}, work), (BoxRect{1800, 100, 1920, 400}))
      << "clamped into the work area";
}

TEST(QuickMenuGeometry, HeightLimitsAndResizePosition) {
  EXPECT_EQ(quick_menu_height(1000, quick_menu_height_limit(768, 1.0)), 680);
  EXPECT_EQ(quick_menu_height(1000, quick_menu_height_limit(400, 1.0)), 376);
  EXPECT_EQ(quick_menu_height_limit(200, 1.0), 220);
  EXPECT_EQ(quick_menu_height(50, 680), 140);
  EXPECT_EQ(quick_menu_height(kNaN, 680), 438);
  EXPECT_EQ(quick_menu_height_limit(1200, 0.2), 680) << "a scale below 0.5 counts as 1";

  QuickMenuSpot above{{500, 500, 800, 800}, {0, 0, 1920, 1040}, 10, 12, 2};
  // Above the pet the bottom stays attached.
  EXPECT_EQ(quick_menu_resized_position(above, std::nullopt, {400, 100}, 336, 300), (IntPos{400, 500 + 10 - 300 - 12}));
  QuickMenuSpot left = above;
  left.side = 0;
  EXPECT_EQ(quick_menu_resized_position(left, std::nullopt, {150, 123}, 336, 300), (IntPos{500 + 10 - 336 - 12, 123}));
  // No placement: kept, and clamped into a known work area.
  EXPECT_EQ(quick_menu_resized_position(std::nullopt, BoxRect{0, 0, 1000, 700}, {900, 600}, 336, 300), (IntPos{664, 400}));
}

TEST(RoundSaturate, HalvesAwayFromZeroAndNaNAsZero) {
  EXPECT_EQ(round_saturate(2.5), 3);
  EXPECT_EQ(round_saturate(-2.5), -3);
  EXPECT_EQ(round_saturate(kNaN), 0);
  EXPECT_EQ(round_saturate(1e20), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(round_saturate(-1e20), std::numeric_limits<int32_t>::min());
}

}  // namespace
}  // namespace pawvella
