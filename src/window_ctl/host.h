// What pet-window control needs of the application around it: events, the main-thread queue, the
// window shell's calls by window label, threads, a window system per thread, the clock, the state
// files and the hooks other areas fill. The app implements it over its handle; tests over fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/window_system.h"
#include "util/clock.h"

namespace pawvella {

struct SavedPosition {
  int32_t x = 0;
  int32_t y = 0;
  double dpi = 1.0;
};

class WindowCtlHost {
 public:
  virtual ~WindowCtlHost() = default;

  // --- any thread ---
  virtual void emit(const std::string& event, nlohmann::ordered_json payload) = 0;
  virtual void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) = 0;
  // Queues a step on the main thread; false when it cannot be queued (the step is dropped).
  virtual bool run_on_main(std::function<void()> step) = 0;
  // The window's native id, 0 when the window does not exist or has no native window yet.
  virtual NativeWindow native_window(std::string_view label) = 0;
  // Starts a named thread; false when it cannot be started.
  virtual bool spawn(std::string name, std::function<void()> body) = 0;
  // A window system with its own connection for the calling thread; null when the display is gone.
  virtual std::unique_ptr<WindowSystem> open_window_system() = 0;
  virtual Clock& clock() = 0;
  virtual bool is_main_thread() = 0;

  // Hooks of other areas; each logs once when it is not registered.
  virtual void refresh_tray() = 0;
  virtual void schedule_surface_recovery(const std::string& reason, bool deep, bool gpu) = 0;
  virtual void reapply_webview_transparency(const std::string& label) = 0;
  // True when a rebuild started.
  virtual bool request_pet_rebuild(const std::string& reason, bool force_flush) = 0;
  virtual bool app_quitting() = 0;
  virtual bool pet_rebuild_pending() = 0;  // a rebuild runs or a destroy it issued is not done

  virtual std::optional<SavedPosition> load_window_pos() = 0;
  virtual void save_window_pos(int32_t x, int32_t y, double dpi) = 0;
  virtual double read_pet_scale_setting() = 0;

  // --- main thread only: the window shell, by label; false or none when the window is missing ---
  virtual WindowSystem& main_windows() = 0;
  virtual bool has_window(std::string_view label) = 0;
  // None on success, else the shell's error text.
  virtual std::optional<std::string> set_logical_size(std::string_view label, int width, int height) = 0;
  virtual std::optional<double> scale_factor(std::string_view label) = 0;
  // Places the outer frame at a physical position through the shell (honoured before the first map too).
  virtual bool set_outer_position(std::string_view label, ScreenPoint physical) = 0;
  virtual bool is_visible(std::string_view label) = 0;
  virtual bool show(std::string_view label) = 0;
  virtual bool hide(std::string_view label) = 0;
  virtual bool unminimize(std::string_view label) = 0;
  virtual bool focus(std::string_view label) = 0;
  virtual bool set_skip_taskbar(std::string_view label, bool skip) = 0;
  virtual bool set_always_on_top(std::string_view label, bool on) = 0;
  // The window never takes the keyboard focus, also when the window manager activates it.
  virtual bool refuse_focus(std::string_view label) = 0;
  // The web view's page: shown or hidden to the engine, and frozen (suspended) or active.
  virtual bool set_webview_visible(std::string_view label, bool visible) = 0;
  virtual bool set_webview_frozen(std::string_view label, bool frozen) = 0;
  virtual bool set_webview_zoom(std::string_view label, double zoom) = 0;
  // Calls `handler` on the main thread when the pet window moves, resizes, changes its scale factor or
  // its focus, and once when it is gone; `minimised` is its state at that moment.
  struct PetWindowEvent {
    enum class Kind : uint8_t { kMoved, kResized, kScaleChanged, kFocused, kDestroyed };
    Kind kind = Kind::kFocused;
    bool minimised = false;
  };
  virtual void watch_pet_window(std::function<void(const PetWindowEvent&)> handler) = 0;
};

}  // namespace pawvella
