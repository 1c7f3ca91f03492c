/*
 * Answers window queries and carries out window requests against an in-memory world guarded by a
 * single mutex. A request takes the lock, adds a text line to the call log, stops with false while
 * failure is switched on, and otherwise applies its effect to the stored windows. A request for an
 * unknown window is still logged and still succeeds. Vector order is stacking order, so "above"
 * means later in the vector. The mutex is not recursive, so code that holds it must not call a
 * world method that locks again.
 */
#include "platform/fake/fake_window_system.h"

#include <algorithm>

namespace pawvella {
namespace {

// The result points into the vector, so it holds only until the next insert or erase and only
// while the caller keeps the lock.
FakeWindow* find(std::vector<FakeWindow>& windows, NativeWindow id) {
  auto it = std::find_if(windows.begin(), windows.end(), [id](const FakeWindow& w) { return w.id == id; });
  return it == windows.end() ? nullptr : &*it;
}

}  // namespace

// Ids are not checked for duplicates; a lookup by id finds the lowest window that carries it.
void FakeWindowWorld::add(FakeWindow window) {
  std::lock_guard lock(mutex_);
  windows_.push_back(std::move(window));
}

// An unknown id is ignored. The foreground id and other windows' owner fields are not updated, so
// they can still name the removed window.
void FakeWindowWorld::remove(NativeWindow id) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [id](const FakeWindow& w) { return w.id == id; });
}

// The callback runs with the lock held, so it must not call back into the world or a system that
// shares it.
void FakeWindowWorld::edit(NativeWindow id, const std::function<void(WindowFacts&)>& change) {
  std::lock_guard lock(mutex_);
  if (FakeWindow* w = find(windows_, id)) change(w->facts);
}

std::optional<WindowFacts> FakeWindowWorld::facts(NativeWindow id) const {
  std::lock_guard lock(mutex_);
  // The cast only lets this const method use the shared lookup; the window is read and its facts
  // are copied out before the lock is released.
  auto* w = find(const_cast<std::vector<FakeWindow>&>(windows_), id);
  return w ? std::optional(w->facts) : std::nullopt;
}

std::vector<NativeWindow> FakeWindowWorld::order() const {
  std::lock_guard lock(mutex_);
  std::vector<NativeWindow> ids;
  for (const auto& w : windows_) ids.push_back(w.id);
  return ids;
}

void FakeWindowWorld::raise(NativeWindow id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(windows_.begin(), windows_.end(), [id](const FakeWindow& w) { return w.id == id; });
  if (it == windows_.end()) return;
  // Copied first because erase destroys the element and invalidates the iterator.
  FakeWindow moved = *it;
  windows_.erase(it);
  windows_.push_back(moved);
}

void FakeWindowWorld::set_pointer(std::optional<PointerState> pointer) {
  std::lock_guard lock(mutex_);
  pointer_ = pointer;
}

void FakeWindowWorld::move_pointer(int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  // After set_pointer(nullopt) there is nothing to write into, so moving the pointer brings back a
  // default one.
  if (!pointer_) pointer_ = PointerState{};
  pointer_->position = {x, y};
}

void FakeWindowWorld::set_buttons(bool left, bool right, bool middle) {
  std::lock_guard lock(mutex_);
  if (!pointer_) pointer_ = PointerState{};
  pointer_->left = left;
  pointer_->right = right;
  pointer_->middle = middle;
}

void FakeWindowWorld::set_foreground(NativeWindow id) {
  std::lock_guard lock(mutex_);
  foreground_ = id;
}

void FakeWindowWorld::set_monitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeWindowWorld::set_showing_desktop(bool on) {
  std::lock_guard lock(mutex_);
  showing_desktop_ = on;
}

void FakeWindowWorld::set_own_pid(uint32_t pid) {
  std::lock_guard lock(mutex_);
  own_pid_ = pid;
}

void FakeWindowWorld::set_fail_requests(bool fail) {
  std::lock_guard lock(mutex_);
  fail_ = fail;
}

std::vector<std::string> FakeWindowWorld::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void FakeWindowWorld::clear_calls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

int FakeWindowWorld::pointer_reads() const {
  std::lock_guard lock(mutex_);
  return pointer_reads_;
}

// The lambda holds a shared pointer, so the world lives as long as the factory or an instance made
// by it.
WindowSystemFactory FakeWindowSystem::factory(std::shared_ptr<FakeWindowWorld> world) {
  return [world] { return std::make_unique<FakeWindowSystem>(world); };
}

std::optional<PointerState> FakeWindowSystem::pointer() {
  std::lock_guard lock(world_->mutex_);
  // Counted even when there is no pointer to report.
  ++world_->pointer_reads_;
  return world_->pointer_;
}

NativeWindow FakeWindowSystem::foreground() {
  std::lock_guard lock(world_->mutex_);
  return world_->foreground_;
}

// Takes no lock here because the world's own facts() does.
std::optional<WindowFacts> FakeWindowSystem::facts(NativeWindow window) { return world_->facts(window); }

// False means the window is unknown; true is returned even when nothing lies above it or the
// visitor stops early. With the stack 1, 2, 3, 4, window 2 and limit 1, only 3 is visited.
bool FakeWindowSystem::walk_above(NativeWindow window, size_t limit,
                                  const std::function<bool(NativeWindow, const WindowFacts&)>& visit) {
  std::vector<FakeWindow> windows;
  {
    // The lock covers only the copy, so the visitor may query or change the world; such changes do
    // not show up in the walk under way.
    std::lock_guard lock(world_->mutex_);
    windows = world_->windows_;
  }
  auto at = std::find_if(windows.begin(), windows.end(), [window](const FakeWindow& w) { return w.id == window; });
  if (at == windows.end()) return false;
  size_t seen = 0;
  for (auto it = std::next(at); it != windows.end() && seen < limit; ++it, ++seen)
    if (!visit(it->id, it->facts)) break;
  return true;
}

void FakeWindowSystem::walk_from_top(size_t limit,
                                     const std::function<bool(NativeWindow, const WindowFacts&)>& visit) {
  std::vector<FakeWindow> windows;
  {
    std::lock_guard lock(world_->mutex_);
    windows = world_->windows_;
  }
  size_t seen = 0;
  for (auto it = windows.rbegin(); it != windows.rend() && seen < limit; ++it, ++seen)
    if (!visit(it->id, it->facts)) break;
}

NativeWindow FakeWindowSystem::owner(NativeWindow window) {
  std::lock_guard lock(world_->mutex_);
  const FakeWindow* w = find(world_->windows_, window);
  return w ? w->owner : kNoWindow;
}

NativeWindow FakeWindowSystem::desktop_window() {
  std::lock_guard lock(world_->mutex_);
  // Scans from the bottom, so the lowest flagged window wins if several are flagged.
  for (const auto& w : world_->windows_)
    if (w.desktop) return w.id;
  return kNoWindow;
}

std::vector<MonitorInfo> FakeWindowSystem::monitors() {
  std::lock_guard lock(world_->mutex_);
  return world_->monitors_;
}

bool FakeWindowSystem::showing_desktop() {
  std::lock_guard lock(world_->mutex_);
  return world_->showing_desktop_;
}

uint32_t FakeWindowSystem::own_pid() const {
  std::lock_guard lock(world_->mutex_);
  return world_->own_pid_;
}

// Must be called with the world's lock held, since it touches the log and the failure flag without
// locking. Logging comes first, so failed requests appear in calls() too.
bool FakeWindowSystem::request(const std::string& call) {
  world_->calls_.push_back(call);
  return !world_->fail_;
}

bool FakeWindowSystem::set_click_through(NativeWindow window, bool click_through) {
  std::lock_guard lock(world_->mutex_);
  if (!request("click_through " + std::to_string(window) + (click_through ? " on" : " off"))) return false;
  if (FakeWindow* w = find(world_->windows_, window)) {
    w->facts.input_transparent = click_through;
    // Cleared for both on and off, so this request replaces whatever shape was set before.
    w->facts.input_region.clear();
  }
  return true;
}

bool FakeWindowSystem::set_input_region(NativeWindow window, const std::vector<ScreenRect>& rects) {
  std::lock_guard lock(world_->mutex_);
  // The log keeps the rectangles relative to the window, as they were passed in, while the facts
  // below store them in screen coordinates.
  std::string call = "input_region " + std::to_string(window);
  for (const ScreenRect& r : rects)
    call += " " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
            std::to_string(r.bottom);
  if (!request(call)) return false;
  if (FakeWindow* w = find(world_->windows_, window)) {
    w->facts.input_transparent = rects.empty();
    w->facts.input_region.clear();
    // For a window at 100,50 the rectangle 0,0,20,10 is stored as 100,50,120,60. A window without
    // a rectangle uses a default point as its origin.
    const ScreenPoint at = w->facts.rect ? ScreenPoint{w->facts.rect->left, w->facts.rect->top} : ScreenPoint{};
    for (const ScreenRect& r : rects)
      w->facts.input_region.push_back({at.x + r.left, at.y + r.top, at.x + r.right, at.y + r.bottom});
  }
  return true;
}

bool FakeWindowSystem::move_window(NativeWindow window, ScreenPoint outer) {
  std::lock_guard lock(world_->mutex_);
  if (!request("move " + std::to_string(window) + " " + std::to_string(outer.x) + "," + std::to_string(outer.y)))
    return false;
  if (FakeWindow* w = find(world_->windows_, window); w && w->facts.rect) {
    ScreenRect& r = *w->facts.rect;
    // Read before the assignment, because r refers to the rectangle being replaced. A 100 by 50
    // window moved to 30,40 ends at 130,90.
    const int64_t width = r.width(), height = r.height();
    r = {outer.x, outer.y, static_cast<int32_t>(outer.x + width), static_cast<int32_t>(outer.y + height)};
  }
  return true;
}

bool FakeWindowSystem::set_state(NativeWindow window, WindowStateFlag flag, bool on) {
  // Indexed by the flag's numeric value, so the order must match the enum.
  static constexpr const char* kNames[] = {"above", "below", "skip_taskbar"};
  std::lock_guard lock(world_->mutex_);
  if (!request("state " + std::to_string(window) + " " + kNames[static_cast<int>(flag)] + (on ? " on" : " off")))
    return false;
  // The other flags leave a trace only in the log.
  if (FakeWindow* w = find(world_->windows_, window); w && flag == WindowStateFlag::kAbove) w->facts.above = on;
  return true;
}

bool FakeWindowSystem::restack(NativeWindow window, NativeWindow sibling, bool above) {
  std::lock_guard lock(world_->mutex_);
  if (!request("restack " + std::to_string(window) + (above ? " above " : " below ") + std::to_string(sibling)))
    return false;
  auto& windows = world_->windows_;
  auto it = std::find_if(windows.begin(), windows.end(), [window](const FakeWindow& w) { return w.id == window; });
  if (it == windows.end()) return true;
  FakeWindow moved = *it;
  windows.erase(it);
  // Looked up after the erase, which would have invalidated an earlier iterator. With the stack 1,
  // 2, 3, putting 1 above 2 leaves 2, 3 and then gives 2, 1, 3. An unknown sibling means the top
  // for above and the bottom for below.
  auto at = std::find_if(windows.begin(), windows.end(), [sibling](const FakeWindow& w) { return w.id == sibling; });
  if (at == windows.end())
    windows.insert(above ? windows.end() : windows.begin(), moved);
  else
    windows.insert(above ? std::next(at) : at, moved);
  return true;
}

bool FakeWindowSystem::restore_without_focus(NativeWindow window) {
  std::lock_guard lock(world_->mutex_);
  if (!request("restore " + std::to_string(window))) return false;
  if (FakeWindow* w = find(world_->windows_, window)) {
    w->facts.minimised = false;
    w->facts.viewable = true;
  }
  // Ends show-desktop mode even when the window is unknown.
  world_->showing_desktop_ = false;
  return true;
}

}  // namespace pawvella
