// The six sticky-note windows: per-slot state, the sync from the pet page's pinned notes, prewarm,
// close and resize, their window events and move reports, the default layout, rehoming and layers.
// Qt-free, over the windows host.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/arg_json.h"
#include "tray/core/placement.h"
#include "tray/core/secondary_windows.h"
#include "tray/core/windows_host.h"

namespace pawvella {

inline constexpr int kStickySlots = 6;
inline constexpr auto kStickyMoveSettle = std::chrono::milliseconds(320);
inline constexpr auto kStickyLowerDelay = std::chrono::milliseconds(3200);

struct StickyWindowSpec {
  int slot = 0;
  std::string note_id;
  bool topmost = false;
  std::optional<int32_t> x;
  std::optional<int32_t> y;
  std::optional<double> dpi;
  std::optional<double> w;
  std::optional<double> h;
  bool follow_cursor = false;
};
// One spec from its object form (other keys ignored, a repeated key refused) or its array form in
// field order (slot, noteId, topmost, x, y, dpi, w, h, followCursor; trailing fields may be left out).
ReadResult<StickyWindowSpec> read_sticky_window_spec(const ArgJson& value, const ArgsDocument& document);

// Width and height by the sticky size rules.
std::pair<double, double> sticky_window_size(std::optional<double> w, std::optional<double> h);
// The default layout spot of layout index 1..6 for a window of wpx × hpx physical pixels.
IntPos sticky_layout_position(const WorkArea& area, int index, int32_t wpx, int32_t hpx);
// The stored corner passes when on screen by 64 × 64 px of some monitor (no monitors pass).
bool sticky_stored_position_usable(int32_t x, int32_t y, int32_t wpx, int32_t hpx, const std::vector<PhysRect>& monitors);

struct StickyWindowsDeps {
  std::function<bool()> notes_visible;
  std::function<bool()> quitting;
  // Tells the layering keeper a slot's state.
  std::function<void(int slot, bool has_note, bool keep_on_top, bool tearing_off)> publish;
  // Runs a worker (move reports, delayed lowering, tear-off) on a thread of its own.
  std::function<void(std::function<void()>)> spawn;
  // The notes window's drop zone {left, top, right, bottom} in physical pixels, none when hidden.
  std::function<std::optional<std::array<double, 4>>()> drop_zone;
};

// Where a card of w × h stands under the cursor: its anchor 0.5 w from the left, 0.16 h from the top.
IntPos sticky_card_under_cursor(double cx, double cy, double w, double h);

struct StickyGeometry {
  int32_t x = 0;
  int32_t y = 0;
  double dpi = 1.0;
};

class StickyWindows {
 public:
  StickyWindows(WindowsHost& host, SecondaryWindows& windows, StickyWindowsDeps deps);

  std::vector<int> sync(const std::vector<StickyWindowSpec>& items);
  bool prewarm(int slot);
  void close_slot_locked_by_command(int slot);
  std::pair<double, double> resize(int slot, double width, double height);
  void set_layer(int slot, bool topmost);
  void focus(int slot, bool force_rehome);
  void rehome_all();
  void revive();
  // Closes every pending slot that still holds no note (after the notes window closed).
  void sweep_pending();
  // Quitting: every slot is marked closing before its window goes.
  void mark_closing(int slot);

  // Presses a torn-off card onto its layer; the placed corner, or none.
  std::optional<StickyGeometry> press(int slot, bool topmost);
  // Follows the cursor until the button is released, 60 s pass or the slot moves on.
  void tearoff_worker(int slot, uint64_t generation, const std::string& note);
  bool tearing(int slot) const { return at(slot).tearing.load(); }

  bool holds_note(int slot);
  bool pending(int slot) const { return at(slot).pending.load(); }
  bool topmost(int slot) const { return at(slot).topmost.load(); }
  uint64_t generation(int slot) const { return at(slot).generation.load(); }

 private:
  struct Slot {
    std::mutex lock;
    std::mutex note_mutex;
    std::string note;
    std::atomic<uint64_t> generation{0};
    std::atomic<uint64_t> moves{0};
    std::atomic<bool> reporting{false};
    std::atomic<uint64_t> layer_generation{0};
    std::atomic<bool> topmost{false};
    std::atomic<bool> tearing{false};
    std::atomic<bool> pending{false};
    std::atomic<bool> closing{false};
  };
  struct Lowering {
    int slot;
    uint64_t layer_generation;
  };

  Slot& at(int slot) { return slots_[static_cast<size_t>(slot - 1)]; }
  const Slot& at(int slot) const { return slots_[static_cast<size_t>(slot - 1)]; }
  static std::string label(int slot) { return "sticky-" + std::to_string(slot); }
  void publish(int slot);
  void close_slot(int slot);
  bool open(const StickyWindowSpec& spec);
  void attach(int slot);
  void place(int slot, const StickyWindowSpec& spec);
  void finish_tearoff(int slot, const std::string& note, bool cancelled, const std::optional<StickyGeometry>& geometry);
  std::optional<StickyGeometry> move_under_cursor(int slot);
  std::optional<std::array<double, 3>> move_into_view(int slot, bool force, int index);
  std::optional<Lowering> rehome(int slot, bool force, int index, bool schedule);
  void lower(const std::vector<Lowering>& list);
  void on_event(int slot, uint64_t generation, const SecondaryWindowEvent& event);
  void report_moves(int slot, uint64_t generation);
  IntPos anchor_centre(const std::string& anchor);

  WindowsHost& host_;
  SecondaryWindows& windows_;
  StickyWindowsDeps deps_;
  std::array<Slot, kStickySlots> slots_;
};

}  // namespace pawvella
