// The end of the app when its display goes away: the quit path, as far as it goes without a display.
// The pages cannot be reached then (their messages need the main thread, stopped in Xlib or Qt): what
// only a page holds, a change its save timer has not sent yet or what the quit's flush would ask of it,
// is lost with it. What reached the native side is saved.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace pawvella {

class AppHandle;

// The status of an end without a display: the one X clients end with, never a signal's.
inline constexpr int kDisplayLostExitCode = 1;
// The state writes a final sync left under way get this long before the end.
inline constexpr auto kDisplayLostWritesWait = std::chrono::milliseconds(400);

struct DisplayLossSteps {
  std::function<void(const std::string&)> log;
  std::function<bool()> quit_under_way;  // a quit (menu, signal) had begun
  std::function<void()> mark_quitting;
  std::function<bool()> signed_in;
  // Lets what the native side was handed end, bounded: the commands in the task pools, the state writes.
  std::function<void()> wait_for_saves;
  // Runs the final sync and waits at most the given time; empty when there is none.
  std::function<void(std::chrono::milliseconds)> final_sync;
  // Saves what only the native side holds: the pet's place as last seen.
  std::function<void()> save_native_state;
  std::function<void(int status)> end;  // ends the process
  std::function<std::chrono::steady_clock::time_point()> now;  // empty: the steady clock
};

// The steps over the app's parts, as install_display_loss_path runs them.
DisplayLossSteps display_loss_steps(const AppHandle& app);

// The quit worker's order with no page left to ask: the saves, the final sync when signed in (within the
// quit's limit), the native state, then the end with kDisplayLostExitCode. `seen_on` names the thread
// that found the display gone.
void run_display_loss(const DisplayLossSteps& steps, std::string_view seen_on);

// Who goes on when a thread finds the display gone: the first runs the end, the others wait for it, and
// the first finding it again (a display call inside the end) stops there.
enum class LossTurn { kRun, kWait, kAgain };
class DisplayLossGate {
 public:
  LossTurn enter() noexcept;

 private:
  std::atomic<bool> taken_{false};
  std::atomic<std::thread::id> runner_{};
};

// The path the first thread runs; set before anything can call end_for_lost_display.
void set_display_loss_path(std::function<void(std::string_view seen_on)> path);
// The one handler for every X connection of the process, Xlib's and Qt's: never returns. The first
// caller runs the path and ends the process; the others wait for that.
[[noreturn]] void end_for_lost_display() noexcept;

// Sets the path over the app's parts and takes Xlib's and Qt's ends for a broken connection over.
// After the application exists (Qt sets its own Xlib handler then).
void install_display_loss_path(const AppHandle& app);
// Once start-up is done: sets the Xlib handler again, with a line when something had replaced it.
void confirm_display_loss_path();

}  // namespace pawvella
