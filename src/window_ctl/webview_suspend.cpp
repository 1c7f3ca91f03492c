/*
 * Keeps one entry per window label, a sequence number and a hidden flag, behind a single mutex.
 * Showing or hiding a window advances the entry on the calling thread and then queues the web view
 * work on the main thread. The queued suspension compares its number with the entry, so a later
 * show or hide makes it void.
 */
#include "window_ctl/webview_suspend.h"

#include <map>
#include <mutex>

#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

std::mutex& table_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<std::string, WebviewVisibility>& table() {
  static std::map<std::string, WebviewVisibility> entries;
  return entries;
}

// The first call for a label creates its entry with sequence 1, which leaves 0 to mean that the
// label has none.
uint64_t advance(const std::string& label, bool hidden) {
  std::lock_guard lock(table_mutex());
  WebviewVisibility& entry = table()[label];
  entry.sequence = entry.sequence == 0 ? 1 : entry.sequence + 1;
  entry.hidden = hidden;
  return entry.sequence;
}

}  // namespace

WebviewVisibility webview_visibility(const std::string& label) {
  std::lock_guard lock(table_mutex());
  auto it = table().find(label);
  return it == table().end() ? WebviewVisibility{} : it->second;
}

std::atomic<bool>& pet_memory_low_flag() {
  static std::atomic<bool> flag{false};
  return flag;
}

void resume_window_webview(WindowCtlHost& host, const std::string& label) {
  // Advanced before the task is queued, so a suspension still waiting in the queue already finds
  // itself out of date.
  advance(label, false);
  WindowCtlHost* h = &host;
  host.run_on_main([h, label] {
    h->set_webview_visible(label, true);
    h->set_webview_frozen(label, false);
  });
  if (label == kPetLabel) pet_memory_low_flag().store(false);
}

void schedule_webview_suspend(WindowCtlHost& host, const std::string& label) {
  const uint64_t sequence = advance(label, true);
  WindowCtlHost* h = &host;
  host.run_on_main([h, label, sequence] {
    const WebviewVisibility now = webview_visibility(label);
    // If hiding took number 4 and a show then took 5, the task carrying 4 stops here.
    if (now.sequence != sequence || !now.hidden) return;  // shown again since
    if (h->is_visible(label)) return;
    set_webview_memory_target(*h, label, true);
    h->set_webview_visible(label, false);
    const bool suspended = h->set_webview_frozen(label, true);
    // The mutex isn't held while freezing, so a show may have been recorded since the first check;
    // the freeze is then undone.
    if (suspended && !webview_visibility(label).hidden) resume_window_webview(*h, label);
  });
}

void set_webview_memory_target(WindowCtlHost& /*host*/, const std::string& label, bool low) {
  if (label == kPetLabel) pet_memory_low_flag().store(low);
}

}  // namespace pawvella
