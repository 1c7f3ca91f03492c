// The one handler of menu item ids from every menu, and the quit sequence.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tray/core/secondary_state.h"

namespace pawvella {

// What the handler does to the rest of the app. Window work is started on blocking tasks by the
// host and never waited for; the other calls run on the calling thread.
class MenuActionHost {
 public:
  virtual ~MenuActionHost() = default;
  virtual void emit(const std::string& event, nlohmann::ordered_json payload) = 0;
  virtual void show_settings(std::optional<std::string> sheet) = 0;
  virtual void show_shop() = 0;
  virtual void show_recap() = 0;
  virtual void toggle_recap() = 0;
  virtual void show_aquarium() = 0;
  virtual void toggle_minigame(MinigameKind kind) = 0;
  virtual void toggle_notes() = 0;
  // The file-shelf switch of window control; none when that state is not registered.
  virtual std::optional<bool> shelf_enabled() = 0;
  virtual void open_shelf(bool toggle) = 0;
  virtual void open_trash() = 0;
  virtual void open_link(const std::string& url) = 0;
  // False when window control is not registered (the row does nothing).
  virtual bool find_pet() = 0;
  virtual bool reset_pet_position() = 0;
  // The custom skin store's answer for the rest of a "custom_skin:" id (trimmed, "custom:" optional);
  // none when the store is not registered. The canonical "custom:<id>" when it is listed.
  virtual std::optional<std::string> find_custom_skin(std::string_view rest) = 0;
  virtual void toggle_autostart() = 0;
  virtual void relaunch_elevated() = 0;
  virtual void quit() = 0;
};

inline constexpr const char* kGuidePath = "/guide.html";

// "scale_pct:" digits with an optional "+", at most 4294967295; none when it does not read.
std::optional<uint32_t> parse_scale_percent(std::string_view rest);

// Matches the whole id, byte for byte; an unknown id is ignored. `site` is the product site address.
void handle_menu_action(MenuActionHost& host, std::string_view id, const std::string& site);

// Set once by the quit action, never cleared.
std::atomic<bool>& quit_requested();

// The quit sequence's steps as the app provides them.
struct QuitSteps {
  std::function<void()> mark_app_quitting;
  std::function<void()> stop_snow_collector;           // empty when the snow state is not registered
  std::function<void(const std::string&)> close_window;  // closes a window when it exists
  std::function<void(int slot)> mark_sticky_closing;
  std::function<void()> emit_will_quit;
  std::function<bool()> signed_in;
  // Starts the worker thread; false when it cannot be started.
  std::function<bool(std::function<void()>)> start_worker;
};

// The first call runs the sequence and starts the worker; later calls do nothing. True for the first.
bool quit_from_menu(std::atomic<bool>& flag, const QuitSteps& steps, std::function<void(bool signed_in)> worker);

struct QuitWorkerSteps {
  std::function<void(std::chrono::milliseconds)> sleep;
  // The monotonic time; empty: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> now;
  // Has the pages save and waits for them, bounded; empty when there is nobody to ask.
  std::function<void()> wait_for_saves;
  // Starts the final sync and waits at most the given time for it; empty when it cannot run.
  std::function<void(std::chrono::milliseconds)> final_sync;
  std::function<void(int)> exit;
};
inline constexpr auto kQuitGrace = std::chrono::milliseconds(160);
inline constexpr auto kFinalSyncWait = std::chrono::milliseconds(2500);
// The longest a quit takes, from the command to the end of the process: the grace and the final sync.
inline constexpr auto kQuitLimit = kQuitGrace + kFinalSyncWait;
// What the shell's exit takes after the request (positions saved, pages and web engine torn down).
inline constexpr auto kExitAllowance = std::chrono::milliseconds(400);

// The grace, the saves, then (signed in) the final sync, then the exit. The sync waits at most 2.5 s and
// never past the quit's limit less the exit's allowance: long saves shorten its wait, and a stalled
// server cannot hold the process beyond the limit.
void quit_worker(const QuitWorkerSteps& steps, bool signed_in);

}  // namespace pawvella
