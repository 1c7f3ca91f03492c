// Whether a window is covered by another window above it, at a point or over a rectangle. Only
// ordinary application windows cover: hidden, minimised, other-workspace, click-through and shell
// (desktop, panel) windows never do. A shell window is known by its window type (desktop or dock), not by
// its class name.
#pragma once

#include <cstddef>
#include <span>

#include "platform/window_system.h"

namespace pawvella {

inline constexpr size_t kOcclusionWalkLimit = 128;
inline constexpr int64_t kMinCoveringSide = 32;  // rectangle form only

struct StackedWindow {
  NativeWindow id = kNoWindow;
  WindowFacts facts;
};

// Over a snapshot of the windows above the tested one, nearest first; `skip_tool_and_topmost` leaves
// tool windows and windows kept above out.
bool point_occluded(std::span<const StackedWindow> above, NativeWindow ignore, bool skip_tool_and_topmost,
                    ScreenPoint point);
bool rect_occluded(std::span<const StackedWindow> above, NativeWindow ignore, bool skip_tool_and_topmost,
                   const ScreenRect& rect);

// Over the live stack; false when `window` is not in it.
bool point_occluded_by_higher_window(WindowSystem& windows, NativeWindow window, NativeWindow ignore,
                                     bool skip_tool_and_topmost, ScreenPoint point);
bool rect_occluded_by_higher_window(WindowSystem& windows, NativeWindow window, NativeWindow ignore,
                                    bool skip_tool_and_topmost, const ScreenRect& rect);

}  // namespace pawvella
