// A scripted, recording stand-in for the system cursors.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/system_cursors.h"

namespace pawvella {

class FakeSystemCursors : public SystemCursors {
 public:
  struct Cursor {
    std::vector<CursorImage> images;
    uint32_t size = 0;
    bool user = false;  // a copy of the user's own cursor
  };

  CursorHandle create_cursor(std::span<const CursorImage> images, uint32_t size) override;
  bool set_system_cursor(std::string_view role, CursorHandle cursor) override;
  void destroy_cursor(CursorHandle cursor) override;
  CursorHandle copy_user_cursor(std::string_view role) override;
  CursorHandle copy_cursor(CursorHandle cursor) override;
  void reload_user_scheme() override;
  void reload_user_scheme_nonblocking() noexcept override;
  DisplayedCursor displayed_cursor() override;

  // Script.
  void fail_create_for_width(uint32_t width);     // create_cursor fails for images of this width
  void fail_install_for(const std::string& role);  // set_system_cursor fails for this role
  void show(DisplayedCursor displayed);

  // Records.
  std::map<std::string, Cursor> installed() const;  // the cursor each role now shows
  bool shows_user_cursor(const std::string& role) const;
  int scheme_reloads() const;
  int nonblocking_reloads() const;
  int user_copies() const;
  std::vector<std::string> install_log() const;  // "role" per successful install, in order
  std::vector<size_t> install_frames() const;   // the image count of each of those installs
  size_t live_cursors() const;                  // made or copied and neither installed nor destroyed

 private:
  mutable std::mutex mutex_;
  CursorHandle next_ = 1;
  std::map<CursorHandle, Cursor> live_;
  std::map<std::string, Cursor> installed_;
  std::set<uint32_t> failing_widths_;
  std::set<std::string> failing_roles_;
  DisplayedCursor displayed_;
  int scheme_reloads_ = 0;
  int nonblocking_reloads_ = 0;
  int user_copies_ = 0;
  std::vector<std::string> install_log_;
  std::vector<size_t> install_frames_;
};

}  // namespace pawvella
