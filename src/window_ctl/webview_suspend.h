// Hidden windows' web views are frozen and shown ones resumed; a suspension overtaken by a later show
// is not carried out.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "window_ctl/host.h"

namespace pawvella {

struct WebviewVisibility {
  uint64_t sequence = 0;
  bool hidden = false;
};
// The label's entry now (sequence 0 when it has none).
WebviewVisibility webview_visibility(const std::string& label);

// The memory target last applied to the pet's web view was low. Qt 6.4 has no memory target: the flag
// is kept for the pet page and the rebuild code, and nothing else changes.
std::atomic<bool>& pet_memory_low_flag();

// Call right after showing a window.
void resume_window_webview(WindowCtlHost& host, const std::string& label);
// Call right after hiding a window.
void schedule_webview_suspend(WindowCtlHost& host, const std::string& label);
void set_webview_memory_target(WindowCtlHost& host, const std::string& label, bool low);

}  // namespace pawvella
