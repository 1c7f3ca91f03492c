// The shelf window's sizes and places: the drawer beside the pet, the clothesline at the top of the
// work area, the layout inputs of the stored record and the page's hit rectangles.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pawvella {

inline constexpr int kDrawerMinWidth = 272;
inline constexpr int kDrawerMaxWidth = 720;
inline constexpr int kDrawerMinHeight = 280;
inline constexpr int kDrawerMaxHeight = 680;
inline constexpr int kClotheslineHeight = 236;
inline constexpr size_t kShelfHitRectLimit = 96;

struct ShelfLayoutInputs {
  std::optional<double> window_width;
  std::optional<double> window_height;
  bool clothesline = false;
  bool pinned = false;
  uint64_t entries = 0;  // pockets plus loose items
};
// The inputs of a stored record; the defaults when there is none or it does not parse.
ShelfLayoutInputs shelf_layout_inputs(std::optional<std::string_view> text);

struct LogicalSize {
  int width = 0;
  int height = 0;
};
LogicalSize drawer_size(std::optional<double> width, std::optional<double> height);

struct MonitorArea {
  int32_t x = 0, y = 0, width = 0, height = 0;  // work area, physical pixels
  double scale = 1.0;
};
struct ClotheslinePlacement {
  LogicalSize size;
  int32_t x = 0, y = 0;  // physical
};
ClotheslinePlacement clothesline_layout(std::optional<MonitorArea> monitor, uint64_t entries, bool popover_open);

struct OuterRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// Left of the pet with a 12 px gap, centred on it; on its right when the left has no room; kept
// inside the work area when it is known.
std::pair<int32_t, int32_t> drawer_position_near_pet(const OuterRect& pet, int32_t shelf_width, int32_t shelf_height,
                                                     std::optional<MonitorArea> monitor);

struct ShelfHitRect {
  double x = 0, y = 0, w = 0, h = 0;
};
// The valid rectangles (finite, positive width and height), at most 96.
std::vector<ShelfHitRect> keep_valid_hit_rects(const std::vector<ShelfHitRect>& rects);

}  // namespace pawvella
