/*
 * Models cursor ownership with a table of live handles: creating and copying add an entry,
 * destroying removes it, and installing moves it into the slot of its role. After a successful
 * install the handle is therefore dead, while after a failed one it is still live and left to the
 * caller to destroy. live_cursors() thus counts handles neither installed nor destroyed. A scheme
 * reload turns installed roles back into user cursors and leaves live handles alone.
 */
#include "platform/fake/fake_system_cursors.h"

namespace pawvella {

CursorHandle FakeSystemCursors::create_cursor(std::span<const CursorImage> images, uint32_t size) {
  std::lock_guard lock(mutex_);
  // A handle of 0 means failure. Only the width of the first image is compared with the failing
  // widths.
  if (images.empty() || failing_widths_.count(images.front().width)) return 0;
  const CursorHandle handle = next_++;
  live_[handle] = Cursor{std::vector<CursorImage>(images.begin(), images.end()), size, false};
  return handle;
}

bool FakeSystemCursors::set_system_cursor(std::string_view role, CursorHandle cursor) {
  std::lock_guard lock(mutex_);
  auto found = live_.find(cursor);
  if (found == live_.end() || failing_roles_.count(std::string(role))) return false;
  // Read the frame count before the move below, which takes the images out of the entry.
  install_frames_.push_back(found->second.images.size());
  installed_[std::string(role)] = std::move(found->second);
  // The handle is used up here, so installing it a second time answers false.
  live_.erase(found);
  install_log_.emplace_back(role);
  return true;
}

void FakeSystemCursors::destroy_cursor(CursorHandle cursor) {
  std::lock_guard lock(mutex_);
  live_.erase(cursor);
}

CursorHandle FakeSystemCursors::copy_user_cursor(std::string_view) {
  std::lock_guard lock(mutex_);
  ++user_copies_;
  const CursorHandle handle = next_++;
  // Stands for a user cursor: no images, size 0 and the user flag set, which shows_user_cursor()
  // reads after an install.
  live_[handle] = Cursor{{}, 0, true};
  return handle;
}

CursorHandle FakeSystemCursors::copy_cursor(CursorHandle cursor) {
  std::lock_guard lock(mutex_);
  auto found = live_.find(cursor);
  if (found == live_.end()) return 0;
  const CursorHandle handle = next_++;
  // The copy keeps the images, size and user flag under its own handle, so installing or
  // destroying one leaves the other live.
  live_[handle] = found->second;
  return handle;
}

void FakeSystemCursors::reload_user_scheme() {
  std::lock_guard lock(mutex_);
  ++scheme_reloads_;
  // Roles stay in the map, so installed() still lists them, now without images.
  for (auto& [role, cursor] : installed_) cursor = Cursor{{}, 0, true};
}

void FakeSystemCursors::reload_user_scheme_nonblocking() noexcept {
  // Gives up instead of waiting when the mutex is taken; such a call reloads nothing and is not
  // counted.
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  ++nonblocking_reloads_;
  for (auto& [role, cursor] : installed_) cursor = Cursor{{}, 0, true};
}

DisplayedCursor FakeSystemCursors::displayed_cursor() {
  std::lock_guard lock(mutex_);
  return displayed_;
}

void FakeSystemCursors::fail_create_for_width(uint32_t width) {
  std::lock_guard lock(mutex_);
  failing_widths_.insert(width);
}

void FakeSystemCursors::fail_install_for(const std::string& role) {
  std::lock_guard lock(mutex_);
  failing_roles_.insert(role);
}

void FakeSystemCursors::show(DisplayedCursor displayed) {
  std::lock_guard lock(mutex_);
  displayed_ = std::move(displayed);
}

std::map<std::string, FakeSystemCursors::Cursor> FakeSystemCursors::installed() const {
  std::lock_guard lock(mutex_);
  return installed_;
}

bool FakeSystemCursors::shows_user_cursor(const std::string& role) const {
  std::lock_guard lock(mutex_);
  auto found = installed_.find(role);
  // A role that was never installed still shows the user's cursor, so a missing entry answers
  // true.
  return found == installed_.end() || found->second.user;
}

int FakeSystemCursors::scheme_reloads() const {
  std::lock_guard lock(mutex_);
  return scheme_reloads_;
}

int FakeSystemCursors::nonblocking_reloads() const {
  std::lock_guard lock(mutex_);
  return nonblocking_reloads_;
}

int FakeSystemCursors::user_copies() const {
  std::lock_guard lock(mutex_);
  return user_copies_;
}

std::vector<std::string> FakeSystemCursors::install_log() const {
  std::lock_guard lock(mutex_);
  return install_log_;
}

std::vector<size_t> FakeSystemCursors::install_frames() const {
  std::lock_guard lock(mutex_);
  return install_frames_;
}

size_t FakeSystemCursors::live_cursors() const {
  std::lock_guard lock(mutex_);
  return live_.size();
}

}  // namespace pawvella
