// The notes window: opening, toggling and closing it, its size and compact strip, its on-top layer,
// where a new build is placed, and the debounced saving of its position. Qt-free, over the windows host.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tray/core/deadline_slot.h"
#include "tray/core/placement.h"
#include "tray/core/secondary_windows.h"
#include "tray/core/windows_host.h"

namespace pawvella {

inline constexpr double kNotesDefaultWidth = 320;
inline constexpr double kNotesMinWidth = 280;
inline constexpr double kNotesMaxWidth = 520;
inline constexpr double kNotesDefaultHeight = 476;
inline constexpr double kNotesMinHeight = 360;
inline constexpr double kNotesMaxHeight = 720;
inline constexpr double kNotesCompactHeight = 96;
inline constexpr auto kNotesMoveSaveDelay = std::chrono::milliseconds(350);
inline constexpr int32_t kParkedBelow = -19999;

// The window's preferences in the stored notes state; defaults for anything missing or unreadable.
struct NotesWindowPrefs {
  bool compact = false;
  bool always_on_top = true;
  std::optional<double> width;
  std::optional<double> height;
};
NotesWindowPrefs parse_notes_window_prefs(const std::optional<std::string>& state_text);

// Width and height by the size rules (rounded, clamped, defaults when absent or not finite).
std::pair<double, double> notes_window_size(std::optional<double> width, std::optional<double> height);

struct NotesSavedPos {
  int32_t x = 0;
  int32_t y = 0;
  double dpi = 1.0;
};
// The saved box overlaps some monitor by at least 64 px in both directions.
bool notes_saved_position_usable(const NotesSavedPos& pos, double width, double height,
                                 const std::vector<PhysRect>& monitors);
// Beside the anchor (left when it fits, else right, bottoms aligned), else at the right of the work area.
IntPos place_notes_beside(const std::optional<PhysRect>& anchor, const WorkArea& area, double width, double height);
// The position pulled back inside the work area with a 12·s margin; none when it need not move.
std::optional<IntPos> notes_compact_pullback(IntPos at, const WorkArea& area, double width, double height);

// What the notes window needs beyond the host.
struct NotesWindowDeps {
  std::function<std::optional<std::string>()> read_notes_state;
  std::function<std::optional<NotesSavedPos>()> load_position;
  // Success, or the error text.
  std::function<std::optional<std::string>(int32_t x, int32_t y, double dpi)> store_position;
  std::function<bool()> pet_docked;
  // Tells the layering keeper whether the window shows and is kept on top.
  std::function<void(bool open, bool keep_on_top)> publish_layering;
  // Closes prewarmed sticky slots that still hold no note (after every close).
  std::function<void()> sweep_pending_slots;
};

class NotesWindow {
 public:
  NotesWindow(WindowsHost& host, SecondaryWindows& windows, NotesWindowDeps deps);

  bool open();
  bool toggle();
  void close_task();
  // [width, clamped height]; the size is applied when the window exists.
  std::pair<double, double> resize(double width, double height, bool compact);
  void set_compact(bool compact, std::optional<double> width, std::optional<double> height);
  void set_always_on_top(bool on);
  // Saves the position when the window is in a state worth saving.
  void persist_position();
  // The drop zone for a torn-off note: left, top, right, bottom.
  std::optional<std::array<double, 4>> drop_zone();

  bool always_on_top() const { return always_on_top_.load(); }
  uint64_t generation() const { return generation_.load(); }
  // The debounced position save; the app's "notes-move-persist" thread waits on the slot.
  DeadlineSlot& persist_slot() { return persist_slot_; }
  void persist_due(uint64_t sequence);
  // Runs a due save on the host's clock (tests).
  void run_due();

 private:
  bool show();
  void close();
  void place(bool compact, std::optional<double> width, std::optional<double> height);
  void apply_always_on_top(bool on);
  void mark_closed();
  void on_event(uint64_t generation, const SecondaryWindowEvent& event);

  WindowsHost& host_;
  SecondaryWindows& windows_;
  NotesWindowDeps deps_;
  std::mutex lock_;
  std::atomic<bool> always_on_top_{true};
  std::atomic<uint64_t> generation_{0};
  std::atomic<uint64_t> move_sequence_{0};
  std::atomic<uint64_t> scheduled_generation_{0};
  DeadlineSlot persist_slot_;
};

}  // namespace pawvella
