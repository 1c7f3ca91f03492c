// The secondary windows' lifecycles: the lazy builder, the settings, shop, minigame, recap, aquarium
// and file-shelf windows, and the quick menu. One instance per app; every operation but the event
// handlers runs on a blocking task or worker thread (never the main thread).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "commands/menu_state_snapshot.h"
#include "tray/core/deadline_slot.h"
#include "tray/core/secondary_state.h"
#include "tray/core/windows_host.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

inline constexpr const char* kAppVersionText = "2.0.0";
inline constexpr auto kSettingsReclaimDelay = std::chrono::seconds(45);
inline constexpr auto kShopBlurGrace = std::chrono::seconds(10);
inline constexpr auto kQuickMenuReclaimDelay = std::chrono::seconds(300);
inline constexpr auto kQuickMenuReadyWait = std::chrono::milliseconds(350);
inline constexpr auto kQuickMenuFocusGrace = std::chrono::milliseconds(180);
inline constexpr auto kCloseWaitLimit = std::chrono::milliseconds(2000);

// Adds one query pair to an application-relative page address; an existing key is never replaced.
// Key and value are trimmed and percent-encoded outside [A-Za-z0-9._~-].
std::string secondary_window_url(const std::string& url, std::string_view key, std::string_view value);

// True for the four sheets of the settings console.
bool is_settings_sheet(std::string_view sheet);
// The aquarium tab trimmed of Unicode white space, when it is one of the four names.
std::optional<std::string> normalize_aquarium_tab(std::string_view tab);

// What the quick menu shows besides the snapshot.
struct QuickMenuFeeds {
  std::function<MenuStateSnapshot()> stored_snapshot;
  std::function<bool()> edge_docked;
  std::function<std::optional<std::vector<CustomSkinEntry>>()> custom_skins;  // none: no store
  std::function<uint64_t()> shelf_count;
  std::function<std::optional<std::string>()> stored_shelf_state;  // the shelf record's best stored text
  std::function<void(uint64_t generation)> register_shelf_drop_targets;  // queued to the main thread
};

using BuildOutcome = std::variant<bool, std::string>;  // created, or the error text

class SecondaryWindows {
 public:
  SecondaryWindows(WindowsHost& host, std::shared_ptr<WindowCtlState> ctl, QuickMenuFeeds feeds = {});

  // --- the builder ---
  BuildOutcome build_lazy_secondary_window(const std::string& label, bool focus,
                                           std::optional<std::pair<std::string, std::string>> extra = std::nullopt);
  BuildOutcome build_sticky_window(int slot);
  void bring_window_to_front(const std::string& label);
  void emit_secondary_windows_changed();
  nlohmann::ordered_json get_secondary_windows_state();
  // Closes or destroys a window, remembering that it is on its way out.
  void close_window(const std::string& label, bool destroy);

  // --- settings ---
  void show_settings_window(std::optional<std::string> sheet);
  bool toggle_settings_visibility();
  // --- shop ---
  void show_shop_window();
  // --- minigames ---
  std::optional<MinigameOverlayLayout> open_minigame_window(MinigameKind kind);
  bool toggle_minigame_visibility(MinigameKind kind);
  void close_minigame_window(MinigameKind kind);
  void set_minigame_scale(MinigameKind kind, double scale, bool anchor_top_left);
  // --- recap, aquarium, file shelf ---
  void show_recap_window();
  bool toggle_recap_visibility();
  void show_aquarium_window(std::optional<std::string> tab);
  // With focus from the commands and menus; without focus and as a clothesline for the top-edge reveal.
  void open_shelf_window(bool focus = true, bool ephemeral = false);
  bool toggle_shelf_window();
  void close_shelf_window();
  void destroy_shelf_window();
  // The page's layout and size reports: the logical size applied (or that would apply).
  std::pair<int, int> set_shelf_layout_mode(const std::string& mode, std::optional<double> width,
                                            std::optional<double> height, std::optional<bool> pinned,
                                            uint64_t entries, bool popover_open);
  std::pair<int, int> set_shelf_window_size(std::optional<double> width, std::optional<double> height);
  // Stores where the shelf window is, for the window-control loop.
  void cache_shelf_window_rect();
  uint64_t shelf_generation() const { return shelf_generation_.load(); }
  // --- placement ---
  std::variant<bool, std::string> dodge_shop_from_pet();

  // --- the quick menu ---
  nlohmann::ordered_json build_quick_menu_state(const MenuStateSnapshot& snapshot, bool reset_drawer);
  // Success, or the native menu's error text.
  std::optional<std::string> show_custom_quick_menu(const MenuStateSnapshot& snapshot);
  void hide_quick_menu();
  void resize_quick_menu(double height);
  void quick_menu_ready();
  void push_quick_menu_state(bool reset_drawer);
  void prewarm_quick_menu_window(bool quitting);
  // Keeps the menu open after an action: the focus-loss grace counts from now.
  void note_quick_menu_action();
  bool wait_quick_menu_ready(std::chrono::milliseconds timeout);

  // --- the three deadline workers; the app runs each on its own thread, tests call run_due ---
  DeadlineSlot& settings_reclaim_slot() { return settings_reclaim_; }
  DeadlineSlot& shop_grace_slot() { return shop_grace_; }
  DeadlineSlot& quick_menu_reclaim_slot() { return quick_menu_reclaim_; }
  void settings_reclaim(uint64_t generation);
  void shop_grace_expired(uint64_t generation);
  void quick_menu_reclaim(uint64_t generation);
  // Runs every deadline that has passed on the host's clock.
  void run_due();

  // Read by tests and the beat detector.
  bool env_isolated() const { return env_isolated_.load(std::memory_order_acquire); }
  uint64_t settings_generation() const { return settings_generation_.load(); }
  uint64_t minigame_generation(MinigameKind kind) const { return minigame_generation_[index(kind)].load(); }
  bool quick_menu_lowered() const { return quick_menu_lowered_.load(); }

 private:
  static size_t index(MinigameKind kind) { return static_cast<size_t>(kind); }
  uint64_t now_ms();
  bool is_closing(const std::string& label);
  void track_destroy(const std::string& label);
  void show_settings_window_at(std::optional<std::string> sheet);
  void on_settings_event(uint64_t instance, const std::shared_ptr<std::atomic<bool>>& suspended,
                         const SecondaryWindowEvent& event);
  void on_shop_event(uint64_t instance, const std::shared_ptr<std::atomic<bool>>& suspended,
                     const SecondaryWindowEvent& event);
  void arm_shop_blur_grace();
  void cancel_shop_blur_grace();
  std::optional<MinigameOverlayLayout> show_minigame_window(MinigameKind kind);
  std::optional<MinigameOverlayLayout> place_minigame_window(const std::string& label, double scale);
  // Resizes an open game window for its scale: whether it changed, or the error text.
  std::variant<bool, std::string> apply_minigame_window_scale(const std::string& label, double scale, bool anchor_top_left);
  void rescale_minigame_window(const std::string& label, double scale, bool anchor_top_left);
  double stored_scale(MinigameKind kind);
  void show_recap_locked();
  void show_shelf_locked(bool focus, bool ephemeral);
  void hide_shelf_locked();
  void clear_shelf_open_flags(bool full);
  void set_shelf_active(bool active);
  std::pair<int, int> apply_shelf_drawer_size(std::optional<double> width, std::optional<double> height);
  std::pair<int, int> apply_clothesline_layout(uint64_t entries, bool popover_open);
  void place_shelf_near_pet();
  void present_shelf(bool focus);
  // The settings, recap and aquarium windows: a minimised window's web view is suspended, and resumed
  // once it is restored or focused; `suspended` makes each happen once per change.
  void follow_minimised(const std::string& label, std::atomic<bool>& suspended, const SecondaryWindowEvent& event);
  void attach_resume_handler(const std::string& label, uint64_t generation, std::atomic<uint64_t>& counter,
                             std::atomic<bool>& flag);
  void present_quick_menu(std::optional<nlohmann::ordered_json> payload);
  void apply_quick_menu_height(double requested);
  void on_quick_menu_event(uint64_t generation, const SecondaryWindowEvent& event);
  void clear_quick_menu_ready();
  void arm_quick_menu_reclaim(uint64_t generation);

  WindowsHost& host_;
  std::shared_ptr<WindowCtlState> ctl_;
  QuickMenuFeeds feeds_;
  std::atomic<bool> env_isolated_{false};

  std::mutex closing_mutex_;
  std::set<std::string> closing_;

  std::mutex settings_lock_;
  std::atomic<uint64_t> settings_generation_{0};
  std::atomic<uint64_t> settings_instance_{0};
  DeadlineSlot settings_reclaim_;

  std::mutex shop_lock_;
  std::atomic<uint64_t> shop_instance_{0};
  std::atomic<uint64_t> grace_generation_{0};
  DeadlineSlot shop_grace_;

  std::mutex minigame_lock_;
  std::array<std::atomic<uint64_t>, 3> minigame_generation_{};

  std::mutex recap_lock_;
  std::atomic<uint64_t> recap_generation_{0};
  std::mutex aquarium_lock_;
  std::atomic<uint64_t> aquarium_generation_{0};
  std::mutex shelf_lock_;
  std::atomic<uint64_t> shelf_generation_{0};

  std::mutex quick_menu_lock_;
  std::atomic<uint64_t> quick_menu_reclaim_generation_{0};
  std::atomic<uint64_t> quick_menu_handler_generation_{0};
  std::atomic<uint64_t> quick_menu_last_shown_ms_{0};
  std::atomic<bool> quick_menu_lowered_{false};
  std::atomic<bool> quick_menu_ready_{false};
  std::mutex ready_mutex_;
  std::condition_variable ready_cv_;
  bool ready_guarded_ = false;
  std::atomic<bool> fallback_busy_{false};
  DeadlineSlot quick_menu_reclaim_;
};

}  // namespace pawvella
