// The tray and secondary windows in the running app: the shared runtime, the tray icon, the menu
// handler over the app, and the steps other areas install.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_handle.h"
#include "tray/core/menu_model.h"
#include "tray/core/secondary_windows.h"

class QSystemTrayIcon;

namespace pawvella {

inline constexpr const char* kTrayIconId = "pawvella-tray";
inline constexpr auto kQuickMenuPrewarmDelay = std::chrono::milliseconds(2500);
inline constexpr auto kQuitSavesWait = std::chrono::milliseconds(1500);

// Steps of other areas; the start-up report names each one still empty once setup has run.
struct TrayHooks {
  std::function<void(const AppHandle&)> stop_snow_collector;
  std::function<void(int slot)> mark_sticky_closing;
  std::function<void(const AppHandle&)> toggle_notes;
  // Starts the final cloud sync and waits for it at most the given time.
  std::function<void(const AppHandle&, std::chrono::milliseconds)> final_sync;
  std::function<bool(const AppHandle&)> privacy_mode;
  // The cached shelf item count (0 until a first count has finished).
  std::function<uint64_t(const AppHandle&)> shelf_count;
};
TrayHooks& tray_hooks();

struct TrayRuntime {
  AppHandle app;
  std::unique_ptr<WindowsHost> host;
  std::unique_ptr<SecondaryWindows> windows;
  std::atomic<bool> refresh_queued{false};
  // main thread
  QSystemTrayIcon* icon = nullptr;
  std::string title;
};

// Registers the runtime (before the commands can run).
std::shared_ptr<TrayRuntime> install_tray_runtime(const AppHandle& app);
// The registered runtime; throws std::logic_error when it is missing.
TrayRuntime& tray_runtime(const AppHandle& app);

// Main thread, once at setup: the tray icon with its first menu; the error text on failure.
std::optional<std::string> create_tray_icon(const AppHandle& app);
// Any thread: one coalesced main-thread rebuild of the menu and tooltip from the state then.
void refresh_tray_menu(const AppHandle& app);
// Main thread.
void rebuild_tray(const AppHandle& app);
void update_tray_title(const AppHandle& app, std::optional<std::string> title);
TrayInputs gather_tray_inputs(const AppHandle& app);

// The handler of every menu's item ids.
void handle_app_menu_action(const AppHandle& app, const std::string& id);

// Stores a right-click snapshot and opens the quick menu (else the native menu).
std::optional<std::string> show_pet_context_menu(const AppHandle& app, const MenuStateSnapshot& snapshot);
// sync_menu_state's store step.
void store_menu_state_snapshot(const AppHandle& app, const MenuStateSnapshot& snapshot);

// The setup step: runtime, tray icon, hooks of other areas.
std::optional<std::string> setup_tray(const AppHandle& app);
// The thread "quick-menu-prewarm": the autostart probe, 2.5 s, then the hidden quick-menu build.
void start_quick_menu_prewarm(const AppHandle& app);

}  // namespace pawvella
