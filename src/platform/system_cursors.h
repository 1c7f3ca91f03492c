// The cursors every application shows, replaced and given back role by role.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pawvella {

// One image of a cursor: straight-alpha RGBA rows from the top.
struct CursorImage {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t hotspot_x = 0;
  uint32_t hotspot_y = 0;
  uint32_t delay_ms = 0;  // how long this image shows in an animation
};

// A cursor made by the platform; 0 is none.
using CursorHandle = uint64_t;

struct DisplayedCursor {
  bool showing = false;             // a cursor is on screen
  std::optional<std::string> role;  // whose system cursor it is; none for an application's own cursor
};

// Roles are the names of the cursor skin's role table ("pointer", "text", ...). Calls may come from any
// thread; each may wait for the platform's own short lock, except the non-blocking reload.
class SystemCursors {
 public:
  virtual ~SystemCursors() = default;

  // A cursor of `size` by `size` pixels from the images in order; 0 when it cannot be made.
  virtual CursorHandle create_cursor(std::span<const CursorImage> images, uint32_t size) = 0;
  // Makes `cursor` the system cursor of the role. On success the system owns it; on failure the
  // caller still does.
  virtual bool set_system_cursor(std::string_view role, CursorHandle cursor) = 0;
  virtual void destroy_cursor(CursorHandle cursor) = 0;
  // A copy of the user's own cursor for the role (not the one now installed); 0 when there is none.
  virtual CursorHandle copy_user_cursor(std::string_view role) = 0;
  virtual CursorHandle copy_cursor(CursorHandle cursor) = 0;
  // Puts the user's cursor scheme back for every role.
  virtual void reload_user_scheme() = 0;
  // The same, but gives up at once when another call holds the platform; for the crash path.
  virtual void reload_user_scheme_nonblocking() noexcept = 0;
  // The cursor on screen now.
  virtual DisplayedCursor displayed_cursor() = 0;
};

}  // namespace pawvella
