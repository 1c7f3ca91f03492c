// Geometry of the secondary windows beside the pet, in physical screen pixels: the shop dodge, the
// minigame layout and resize, and the quick menu's anchor box, side and height.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella {

struct PhysRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const PhysRect&) const = default;
};

struct WorkArea {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 1;
  int32_t h = 1;
  double scale = 1.0;
};

struct IntPos {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const IntPos&) const = default;
};

// Half away from zero, saturated to 32 bits, NaN as 0.
int32_t round_saturate(double value);
// The factor u of the gaps and margins: the scale when finite and above 0.25, else 1.
double layout_unit(double scale);

std::optional<IntPos> compute_shop_dodge_position(const PhysRect& shop, const PhysRect& pet, const WorkArea& area);

struct MinigameOverlayLayout {
  int32_t x = 0;
  int32_t y = 0;
  double logical_w = 0;
  double logical_h = 0;
  nlohmann::ordered_json to_json() const;
};
MinigameOverlayLayout minigame_window_size(const PhysRect& pet, const WorkArea& area, double scale);

// The resize of an open minigame window: none when it changes by 2 px or less in both sides.
struct MinigameResize {
  int32_t width = 0;   // physical
  int32_t height = 0;  // physical
  IntPos position;
};
std::optional<MinigameResize> plan_minigame_resize(const PhysRect& window, const std::optional<WorkArea>& area,
                                                  double window_scale, double scale, bool anchor_top_left);

// Game scales: 0.5..2.0 in steps of 0.05; non-finite → 1.0.
double normalize_minigame_scale(double scale);
uint32_t scale_to_milli(double normalized);

// --- the quick menu ---
struct BoxRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const BoxRect&) const = default;
};
struct FractionRect {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
};
inline constexpr double kQuickMenuWidth = 336.0;
inline constexpr double kQuickMenuHeight = 436.0;

BoxRect quick_menu_anchor_box(double pet_x, double pet_y, double pet_w, double pet_h,
                              const std::vector<FractionRect>& hit_rects, const BoxRect& work);
struct SideChoice {
  IntPos position;
  uint8_t side = 255;
};
SideChoice choose_quick_menu_side(const BoxRect& anchor, int32_t w, int32_t h, const BoxRect& work, int32_t inset,
                                  int32_t spacing);
// clamp(max(work height, 0) / s − 24, 220, 680) with s the scale, 1 below 0.5 or non-finite.
double quick_menu_height_limit(int32_t work_height, double scale);
// clamp(requested, 140, limit); a non-finite request counts as 438.
double quick_menu_height(double requested, double limit);

// The last placement, kept in window control's QuickMenuPlacement.
struct QuickMenuSpot {
  BoxRect anchor;
  BoxRect work;
  int32_t inset = 0;
  int32_t spacing = 0;
  uint8_t side = 255;
};
// The position after a resize to w × h (physical), keeping the stored side.
IntPos quick_menu_resized_position(const std::optional<QuickMenuSpot>& spot, const std::optional<BoxRect>& work,
                                   IntPos current, int32_t w, int32_t h);

}  // namespace pawvella
