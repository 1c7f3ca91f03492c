// The run loop's exit rule and the exit-time flush.
#pragma once

#include <functional>
#include <optional>

namespace pawvella {

class AppHandle;
struct RunEvent;

struct ExitDecision {
  bool proceed = true;
  bool flush = true;
  bool operator==(const ExitDecision&) const = default;
};

// An exit with a code always proceeds. One without a code (the last window closed) is refused, without
// a flush, while a pet-window rebuild runs or a pet destruction is pending, unless the app is quitting.
ExitDecision decide_exit(std::optional<int> code, bool quitting, bool rebuild_running, int pending_destroys);

// Savers of window positions that their owners install; each runs only when its window exists.
struct ExitFlushHooks {
  std::function<void(const AppHandle&)> persist_notes_position;
  std::function<void(const AppHandle&)> persist_pet_position;
};
ExitFlushHooks& exit_flush_hooks();

// Lets the pet page save (at most 650 ms), marks the app quitting, restores the system cursors when a skin is applied, then saves the notes
// and pet window positions.
void flush_window_positions(const AppHandle& app);

void on_run_event(const AppHandle& app, const RunEvent& event);

}  // namespace pawvella
