/*
 * Works out sizes, positions and hit areas for the shelf window's two layouts, the drawer and the
 * clothesline, without keeping state or calling the window system. shelf_layout_inputs reads the
 * saved record leniently, and its entry count follows the same idea of entries that selects a
 * clothesline width. Sizes are in logical pixels, while clothesline positions are in the monitor's
 * physical ones.
 */
#include "file_shelf/shelf_layout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {
namespace {

// Indexed by entry count, with 6 and above sharing the last width: 0 gives 400, 1 gives 224, 3
// gives 420 and 9 gives 680.
constexpr int kClotheslineWidths[] = {400, 224, 316, 420, 524, 628, 680};
constexpr int kPopoverWidth = 568;
constexpr int kPopoverHeight = 584;

int round_half_away(double value) { return static_cast<int>(std::lround(value)); }

int base_width(uint64_t entries) { return kClotheslineWidths[std::min<uint64_t>(entries, 6)]; }

std::optional<double> number_of(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

ShelfLayoutInputs shelf_layout_inputs(std::optional<std::string_view> text) {
  ShelfLayoutInputs inputs;
  if (!text) return inputs;
  // With exceptions off, bad JSON yields a discarded value that is not an object, so damaged text
  // gives the defaults.
  const nlohmann::json record = nlohmann::json::parse(*text, nullptr, false);
  if (!record.is_object()) return inputs;
  inputs.window_width = number_of(record, "windowWidth");
  inputs.window_height = number_of(record, "windowHeight");
  const auto mode = record.find("layoutMode");
  inputs.clothesline = mode != record.end() && mode->is_string() && mode->get_ref<const std::string&>() == "clothesline";
  const auto pinned = record.find("clotheslinePinned");
  inputs.pinned = pinned != record.end() && pinned->is_boolean() && pinned->get<bool>();

  std::set<std::string> groups;
  if (const auto list = record.find("groups"); list != record.end() && list->is_array()) {
    for (const auto& group : *list) {
      if (!group.is_object()) continue;
      const auto id = group.find("id");
      if (id != group.end() && id->is_string() && !id->get_ref<const std::string&>().empty())
        groups.insert(id->get<std::string>());
    }
  }
  // A group counts once, and so does each item outside a known group. Groups a and b with three
  // items, one in a, one naming an unknown group and one naming none, make 2 + 2 = 4 entries.
  inputs.entries = groups.size();
  if (const auto items = record.find("items"); items != record.end() && items->is_array()) {
    for (const auto& item : *items) {
      const auto group = item.is_object() ? item.find("groupId") : item.end();
      const bool pocketed = item.is_object() && group != item.end() && group->is_string() &&
                            groups.count(group->get<std::string>()) > 0;
      if (!pocketed) ++inputs.entries;
    }
  }
  return inputs;
}

LogicalSize drawer_size(std::optional<double> width, std::optional<double> height) {
  LogicalSize size{520, 380};
  // The sides are judged separately: a missing or non-finite one keeps its default while the other
  // is still applied.
  if (width && std::isfinite(*width)) size.width = std::clamp(round_half_away(*width), kDrawerMinWidth, kDrawerMaxWidth);
  if (height && std::isfinite(*height))
    size.height = std::clamp(round_half_away(*height), kDrawerMinHeight, kDrawerMaxHeight);
  return size;
}

ClotheslinePlacement clothesline_layout(std::optional<MonitorArea> monitor, uint64_t entries, bool popover_open) {
  const int base = base_width(entries);
  ClotheslinePlacement out;
  if (!monitor) {
    out.x = 240;
    out.y = 28;
    out.size = {popover_open ? std::max(base, kPopoverWidth) : base, popover_open ? kPopoverHeight : kClotheslineHeight};
    return out;
  }
  const double s = std::isfinite(monitor->scale) && monitor->scale > 0.1 ? monitor->scale : 1.0;
  const double area_w = monitor->width / s;
  const double area_h = monitor->height / s;
  // Leaves 32 logical pixels on either side, within 224 and 680, the table's smallest and largest
  // widths. The lower bound wins on a very narrow monitor.
  const double max_w = std::min(680.0, std::max(224.0, area_w - 64));
  int width = std::isnan(max_w) ? base : round_half_away(std::min<double>(base, max_w));
  int height = kClotheslineHeight;
  if (popover_open) {
    width = round_half_away(std::min(max_w, std::max<double>(width, std::min(max_w, double(kPopoverWidth)))));
    height = std::isfinite(area_h) && area_h > 0 ? round_half_away(std::min(std::max(area_h - 32, 320.0), 584.0))
                                                  : kPopoverHeight;
  }
  out.size = {width, height};
  // The logical width is scaled back before centring. On a monitor 1920 wide at x 0 with scale 2,
  // three entries give 420 logical or 840 physical pixels, so x is (1920 - 840) / 2 = 540.
  out.x = monitor->x + (monitor->width - round_half_away(s * width)) / 2;
  out.y = monitor->y;
  return out;
}

std::pair<int32_t, int32_t> drawer_position_near_pet(const OuterRect& pet, int32_t shelf_width, int32_t shelf_height,
                                                     std::optional<MonitorArea> monitor) {
  // The left side of the pet is tried first. For a pet at x 300, 200 wide, and a shelf 520 wide,
  // that gives -232, which is off a monitor starting at 0, so x becomes 300 + 200 + 12 = 512.
  int32_t x = pet.x - shelf_width - 12;
  int32_t y = pet.y + (pet.height - shelf_height) / 2;
  if (monitor) {
    if (x < monitor->x + 12) x = pet.x + pet.width + 12;
    // The outer max keeps the upper bound from falling below the lower one when the shelf is
    // larger than the monitor; std::clamp is undefined for crossed bounds.
    const int32_t max_x = std::max(monitor->x + 12, monitor->x + monitor->width - shelf_width - 12);
    const int32_t max_y = std::max(monitor->y + 8, monitor->y + monitor->height - shelf_height - 12);
    x = std::clamp(x, monitor->x + 12, max_x);
    y = std::clamp(y, monitor->y + 8, max_y);
  }
  return {x, y};
}

std::vector<ShelfHitRect> keep_valid_hit_rects(const std::vector<ShelfHitRect>& rects) {
  std::vector<ShelfHitRect> kept;
  for (const ShelfHitRect& r : rects) {
    if (kept.size() >= kShelfHitRectLimit) break;
    // The finite test is needed beside the size test, since an infinite width would pass as
    // positive. Rejected rectangles do not count towards the limit.
    if (std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h) && r.w > 0 && r.h > 0)
      kept.push_back(r);
  }
  return kept;
}

}  // namespace pawvella
