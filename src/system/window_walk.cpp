/*
 * Decides whether some window higher in the stack hides a point or a rectangle of a given one.
 * Each query pairs a geometry test with one of two walks, over a ready snapshot or over the live
 * window system. Both walks put a window through the same rules and share one limit, and the first
 * covering window settles the answer.
 */
#include "system/window_walk.h"

#include <algorithm>
#include <functional>

namespace pawvella {
namespace {

enum class Verdict { kSkip, kCovers };

// The rules every window above passes through, with the form's geometry test.
template <class Geometry>
Verdict judge(NativeWindow id, const WindowFacts& f, NativeWindow ignore, bool skip_tool_and_topmost,
              const Geometry& hits) {
  if (ignore != kNoWindow && id == ignore) return Verdict::kSkip;
  if (!f.viewable || f.minimised || f.other_desktop || f.input_transparent) return Verdict::kSkip;
  if (skip_tool_and_topmost && (f.tool || f.above)) return Verdict::kSkip;
  // The check for a known rect has to come first, because both geometry tests dereference it
  // unchecked.
  if (!f.rect || !hits(f)) return Verdict::kSkip;
  // A window that cannot be named counts as covering; shell windows never do.
  if (!f.named) return Verdict::kCovers;
  return f.shell ? Verdict::kSkip : Verdict::kCovers;
}

// A window whose input region is only part of it covers the point only where that region is.
auto point_test(ScreenPoint p) {
  return [p](const WindowFacts& f) {
    const auto holds = [p](const ScreenRect& r) { return !r.empty() && r.contains(p); };
    // With a 100 by 100 rect at the origin and one input region spanning 0 to 50 each way, the
    // point (20, 20) is covered and (70, 70) is not. With no regions listed, the rect alone
    // decides.
    return holds(*f.rect) && (f.input_region.empty() || std::any_of(f.input_region.begin(), f.input_region.end(), holds));
  };
}

auto rect_test(const ScreenRect& target) {
  return [target](const WindowFacts& f) {
    const ScreenRect& r = *f.rect;
    // Edges that only touch do not overlap: a window whose left is 100 misses a target whose right
    // is 100.
    return r.width() >= kMinCoveringSide && r.height() >= kMinCoveringSide && !r.empty() && !target.empty() &&
           r.left < target.right && target.left < r.right && r.top < target.bottom && target.top < r.bottom;
  };
}

template <class Geometry>
bool over_snapshot(std::span<const StackedWindow> above, NativeWindow ignore, bool skip, const Geometry& hits) {
  const size_t count = std::min(above.size(), kOcclusionWalkLimit);
  for (size_t i = 0; i < count; ++i)
    if (judge(above[i].id, above[i].facts, ignore, skip, hits) == Verdict::kCovers) return true;
  return false;
}

template <class Geometry>
bool over_stack(WindowSystem& windows, NativeWindow window, NativeWindow ignore, bool skip, const Geometry& hits) {
  bool covered = false;
  windows.walk_above(window, kOcclusionWalkLimit, [&](NativeWindow id, const WindowFacts& f) {
    // Overwritten for each window, so the result relies on the walk ending once the callback
    // returns false.
    covered = judge(id, f, ignore, skip, hits) == Verdict::kCovers;
    return !covered;
  });
  return covered;
}

}  // namespace

bool point_occluded(std::span<const StackedWindow> above, NativeWindow ignore, bool skip, ScreenPoint point) {
  return over_snapshot(above, ignore, skip, point_test(point));
}

bool rect_occluded(std::span<const StackedWindow> above, NativeWindow ignore, bool skip, const ScreenRect& rect) {
  return over_snapshot(above, ignore, skip, rect_test(rect));
}

bool point_occluded_by_higher_window(WindowSystem& windows, NativeWindow window, NativeWindow ignore, bool skip,
                                     ScreenPoint point) {
  return over_stack(windows, window, ignore, skip, point_test(point));
}

bool rect_occluded_by_higher_window(WindowSystem& windows, NativeWindow window, NativeWindow ignore, bool skip,
                                    const ScreenRect& rect) {
  return over_stack(windows, window, ignore, skip, rect_test(rect));
}

}  // namespace pawvella
