#include "color_sampler/loupe_geometry.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

TEST(LoupeGeometry, PanelFlipsNearTheRightAndBottomAndStaysInside) {
  struct Row {
    const char* name;
    int32_t x, y, w, h;
    PixelRect panel;
  };
  const Row rows[] = {
      {"right and below the cursor", 100, 100, 1920, 1080, {122, 122, 148, 182}},
      {"within 182 of the right edge", 1800, 100, 1920, 1080, {1630, 122, 148, 182}},
      {"within 216 of the bottom", 100, 900, 1920, 1080, {122, 696, 148, 182}},
      {"tiny screen clamps to 12", 50, 50, 100, 100, {12, 12, 148, 182}},
      {"flipped left of 12 is clamped", 100, 100, 200, 1080, {12, 122, 148, 182}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(compute_loupe(row.x, row.y, row.w, row.h).panel, row.panel);
  }
}

TEST(LoupeGeometry, ZoomStaysOnScreenAndTheCellMovesOffCentre) {
  const LoupeLayout centre = compute_loupe(500, 400, 1920, 1080);
  EXPECT_EQ(centre.source, (PixelRect{495, 395, 11, 11}));
  EXPECT_EQ(centre.cell_outer, (PixelRect{centre.panel.x + 7 + 60, centre.panel.y + 7 + 60, 14, 14}));
  EXPECT_EQ(centre.cell_inner, (PixelRect{centre.panel.x + 8 + 60, centre.panel.y + 8 + 60, 12, 12}));
  EXPECT_EQ(centre.zoom, (PixelRect{centre.panel.x + 8, centre.panel.y + 8, 132, 132}));
  EXPECT_EQ(centre.swatch, (PixelRect{centre.panel.x + 10, centre.panel.y + 150, 20, 20}));
  const LoupeLayout corner = compute_loupe(0, 2, 1920, 1080);
  EXPECT_EQ(corner.source, (PixelRect{0, 0, 11, 11}));
  EXPECT_EQ(corner.cell_outer.x, corner.panel.x + 7);          // column 0
  EXPECT_EQ(corner.cell_outer.y, corner.panel.y + 7 + 2 * 12);  // row 2
  const LoupeLayout small = compute_loupe(3, 3, 6, 6);
  EXPECT_EQ(small.source, (PixelRect{0, 0, 6, 6}));
}

TEST(LoupeGeometry, CoveredAreaAndUnion) {
  EXPECT_EQ(loupe_covered({5, 5, 148, 182}, 100, 150), (PixelRect{0, 0, 100, 150}));
  EXPECT_EQ(loupe_covered({100, 100, 148, 182}, 1920, 1080), (PixelRect{92, 92, 164, 198}));
  EXPECT_EQ(united({}, {1, 2, 3, 4}), (PixelRect{1, 2, 3, 4}));
  EXPECT_EQ(united({0, 0, 10, 10}, {20, 5, 10, 10}), (PixelRect{0, 0, 30, 15}));
  EXPECT_EQ(color_hex(0x3a, 0x7b, 0xd5), "#3a7bd5");
}

}  // namespace
}  // namespace pawvella
