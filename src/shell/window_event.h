// Events a shell window reports to the native side.
#pragma once

#include <string>
#include <vector>

namespace pawvella {

enum class WindowEventKind {
  kMoved,           // x, y: outer position in physical pixels
  kResized,         // width, height: inner size in physical pixels
  kFocused,         // focused
  kCloseRequested,  // a handler may call prevent_close()
  kDestroyed,
  kScaleChanged,  // scale
  // Files dragged over the window; x, y: cursor in physical pixels relative to the client area.
  kFileDragEnter,  // paths
  kFileDragOver,
  kFileDrop,  // paths
  kFileDragLeave,
};

struct WindowEvent {
  WindowEventKind kind;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool focused = false;
  double scale = 1.0;
  std::vector<std::string> paths;
  mutable bool close_prevented = false;
  void prevent_close() const { close_prevented = true; }
};

}  // namespace pawvella
