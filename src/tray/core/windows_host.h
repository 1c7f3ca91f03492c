// What the secondary-window logic needs of the app: windows by label, their geometry and monitors,
// events, the main-thread queue, pet-window steps and time. The app implements it over its handle
// (calls from other threads wait for the main thread; on the main thread they run inline); tests
// implement it over a recording fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tray/core/menu_model.h"
#include "tray/core/placement.h"
#include "util/clock.h"

namespace pawvella {

enum class WebviewMode : uint8_t { kSharedPetEnv = 0, kDefaultFreshEnv = 1, kIsolatedFallbackDataDir = 2 };
std::string_view webview_mode_name(WebviewMode mode);

struct SecondaryWindowEvent {
  // A minimise or restore arrives as kResized, the window's size unchanged.
  enum class Kind : uint8_t { kFocusGained, kFocusLost, kMoved, kResized, kCloseRequested, kDestroyed,
                              kScaleChanged };
  Kind kind;
};
using SecondaryEventHandler = std::function<void(const SecondaryWindowEvent&)>;

struct PointerSample {
  double x = 0;
  double y = 0;
  bool left = false;
};

class WindowsHost {
 public:
  virtual ~WindowsHost() = default;

  // --- building ---
  // The page of the label's window definition; none when there is no definition.
  virtual std::optional<std::string> definition_url(std::string_view label) = 0;
  // The pet's environment can be shared (the pet window exists).
  virtual bool pet_environment_available() = 0;
  virtual std::optional<std::string> fallback_folder() = 0;
  // Builds the window from its definition with this page address; the error text, or none.
  virtual std::optional<std::string> create_window(const std::string& label, const std::string& url, bool visible,
                                                   bool focus, WebviewMode mode) = 0;
  // Calls the handler on the main thread for the window's events until it is destroyed.
  virtual void attach(const std::string& label, SecondaryEventHandler handler) = 0;

  // --- window requests and questions; none or false when the window is missing ---
  virtual bool exists(std::string_view label) = 0;
  virtual std::optional<bool> visible(std::string_view label) = 0;
  virtual std::optional<bool> minimized(std::string_view label) = 0;
  virtual std::optional<bool> focused(std::string_view label) = 0;
  virtual bool show(std::string_view label) = 0;
  virtual bool hide(std::string_view label) = 0;
  virtual bool unminimize(std::string_view label) = 0;
  virtual bool focus(std::string_view label) = 0;
  virtual bool request_close(std::string_view label) = 0;
  virtual bool destroy(std::string_view label) = 0;
  virtual bool set_always_on_top(std::string_view label, bool on) = 0;
  // A tool window (no taskbar entry) kept above all others, or lying just above the desktop (queued).
  virtual void set_tool_layer(std::string_view label, bool topmost) = 0;
  // Shows a hidden or minimised tool window again without activating it, and re-layers it when needed.
  virtual void revive_tool_layer(std::string_view label, bool topmost) = 0;
  // Lifts the window above all others without leaving it kept above, and focuses it (queued).
  virtual void raise_above_all(std::string_view label) = 0;
  virtual bool set_zoom(std::string_view label, double zoom) = 0;
  virtual void set_memory_low(std::string_view label, bool low) = 0;
  // A hidden window's page let go, so that its page process ends (the window stays), or loaded again.
  // True when the page is now in that state; a shown page is never let go.
  virtual bool discard_page(std::string_view label, bool discard) = 0;
  virtual void resume_webview(std::string_view label) = 0;
  virtual void suspend_webview(std::string_view label) = 0;
  virtual std::optional<PhysRect> outer_rect(std::string_view label) = 0;
  virtual std::optional<double> scale_factor(std::string_view label) = 0;
  virtual bool set_outer_position(std::string_view label, IntPos position) = 0;
  virtual bool set_logical_size(std::string_view label, double width, double height) = 0;
  virtual bool set_min_logical_size(std::string_view label, double width, double height) = 0;
  virtual bool set_physical_size(std::string_view label, int32_t width, int32_t height) = 0;
  // Logical minimum and maximum sizes; none removes that limit. Equal limits make it not resizable.
  virtual bool set_size_limits(std::string_view label, std::optional<std::pair<double, double>> min,
                               std::optional<std::pair<double, double>> max) = 0;
  // Whether the window may take the keyboard focus (shown without activation when not).
  virtual bool set_focusable(std::string_view label, bool focusable) = 0;
  // Makes a click-through window interactive again (its whole input region).
  virtual void clear_click_through(std::string_view label) = 0;
  // The work area and scale of the monitor holding the point, else of the first monitor.
  virtual std::optional<WorkArea> monitor_at(IntPos point) = 0;
  // The whole rectangles of the monitors (physical pixels).
  virtual std::vector<PhysRect> monitor_rects() = 0;
  virtual std::optional<IntPos> cursor() = 0;
  // The pointer on the whole screen: physical position and whether the left button is held.
  virtual std::optional<PointerSample> pointer_sample() = 0;

  // --- events ---
  virtual void emit(const std::string& event, nlohmann::ordered_json payload) = 0;
  virtual void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) = 0;

  // --- pet-window steps (window control) ---
  virtual void hide_pet_for_minigame() = 0;
  virtual void restore_after_minigame() = 0;
  virtual void focus_minigame(std::string_view label) = 0;
  virtual bool pet_window_on_screen(std::string_view label) = 0;
  virtual bool foreground_is_own_process() = 0;
  // Re-applies the pet window's layering after a native menu closed.
  virtual void relayer_pet() = 0;
  // Pops the menu up over the pet window at the cursor on the main thread; `closed` runs when it
  // goes away. The error text when it cannot be built or shown.
  virtual std::optional<std::string> popup_menu(std::vector<MenuEntry> menu, std::function<void()> closed) = 0;

  // --- threads and time ---
  virtual bool run_on_main(std::function<void()> step) = 0;
  virtual Clock& clock() = 0;
  virtual void log(const std::string& line) = 0;
};

}  // namespace pawvella
