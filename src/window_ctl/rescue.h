// Pet rescue: a lost pet window (minimised, hidden, off screen, buried) is brought back; a repeated
// rescue rebuilds it; minigame windows put the pet away and give it back.
#pragma once

#include <atomic>
#include <cstdint>

#include "window_ctl/window_ctl.h"

namespace pawvella {

inline constexpr uint64_t kEscalateFromMs = 1200;
inline constexpr uint64_t kEscalateUntilMs = 15000;

enum class RescueMode : uint8_t { kReset, kRescue, kActivate };

// Milliseconds since the process-wide start instant, plus 1 (0 means never).
uint64_t rescue_stamp_now(Clock& clock);
std::atomic<uint64_t>& rescue_time();
std::atomic<uint64_t>& rescue_counter();

// Main thread.
void rescue_pet_window(const WindowCtl& ctl, RescueMode mode);
void check_pet_on_screen_step(const WindowCtl& ctl);
void hide_pet_for_minigame(const WindowCtl& ctl);
void restore_after_minigame(const WindowCtl& ctl);
void focus_window_step(WindowCtlHost& host, const std::string& label);

// Queue the rescue on the main thread (a failure to queue is dropped).
void reset_pet_position(const WindowCtl& ctl);
void schedule_find_pet(const WindowCtl& ctl);
void schedule_pet_window_check(const WindowCtl& ctl);

}  // namespace pawvella
