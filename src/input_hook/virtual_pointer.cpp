#include "input_hook/virtual_pointer.h"

#include <algorithm>

namespace pawvella {
namespace {

constexpr std::chrono::milliseconds kEmitGap{16};
constexpr std::chrono::milliseconds kRawPrecedence{80};
constexpr double kPinnedGain = 1.4;
constexpr uint8_t kPinnedQuietReports = 3;

PointerPosition clamp_to(double x, double y, const ScreenArea& r) {
  return {std::min(r.left + r.width, std::max(r.left, x)), std::min(r.top + r.height, std::max(r.top, y))};
}

}  // namespace

std::optional<PointerPosition> VirtualPointer::emit_check(SteadyTime now) {
  if (last_emit_ && now - *last_emit_ < kEmitGap) return std::nullopt;
  last_emit_ = now;
  return position_;
}

std::optional<PointerPosition> VirtualPointer::update_relative(std::optional<ScreenPoint> cursor, int32_t dx,
                                                               int32_t dy, bool absolute, const ScreenArea& rect,
                                                               SteadyTime now) {
  if (cursor) {
    const PointerPosition clamped = clamp_to(cursor->x, cursor->y, rect);
    last_update_ = now;
    if (!initialised_) {
      position_ = clamped;
      real_point_ = *cursor;
      initialised_ = true;
      pinned_ = 0;
      return emit_check(now);
    }
    const bool unmoved = real_point_ == *cursor;
    if (absolute && unmoved) return std::nullopt;
    if (!absolute && unmoved) {
      if (dx == 0 && dy == 0) return std::nullopt;
      if (pinned_ < 255) ++pinned_;
      if (pinned_ <= kPinnedQuietReports) return std::nullopt;
      position_ = clamp_to(position_.x + kPinnedGain * dx, position_.y + kPinnedGain * dy, rect);
      return emit_check(now);
    }
    position_ = clamped;
    real_point_ = *cursor;
    pinned_ = 0;
    return emit_check(now);
  }
  if (dx == 0 && dy == 0) return std::nullopt;
  last_update_ = now;
  if (!initialised_) {
    position_ = {rect.left + 0.5 * rect.width, rect.top + 0.5 * rect.height};
    initialised_ = true;
  }
  position_ = clamp_to(position_.x + kPinnedGain * dx, position_.y + kPinnedGain * dy, rect);
  return emit_check(now);
}

std::optional<PointerPosition> VirtualPointer::update_absolute(ScreenPoint point, const ScreenArea& rect,
                                                               SteadyTime now) {
  if (last_update_ && now - *last_update_ < kRawPrecedence) return std::nullopt;
  if (initialised_ && real_point_ == point) return std::nullopt;
  position_ = clamp_to(point.x, point.y, rect);
  real_point_ = point;
  pinned_ = 0;
  if (!initialised_) {
    initialised_ = true;
    return std::nullopt;
  }
  return emit_check(now);
}

ScreenArea monitor_rect_at_point(InputQueries& queries, ScreenPoint point) {
  if (auto rect = queries.monitor_at(point.x, point.y); rect && rect->width > 0 && rect->height > 0) return *rect;
  return queries.primary_screen();
}

}  // namespace pawvella
