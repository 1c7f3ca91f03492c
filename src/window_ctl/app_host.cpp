/*
 * Implements pet-window control's host by forwarding to the app handle, the shell's windows, the
 * state store and the registered hooks. Calls by label look the window up anew, so a window that
 * is gone gives a failure result instead of a stale pointer. Hooks that are not set are logged and
 * skipped. The main thread's window system is opened on first use and kept, while another thread
 * gets its own through `open_window_system`.
 */
#include "window_ctl/app_host.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>
#include <cmath>
#include <mutex>
#include <system_error>

#include "shell/shell_window.h"
#include "state_store/settings_access.h"
#include "state_store/window_pos.h"
#include "util/log.h"
#include "util/thread.h"
#include "webview_cache/lifecycle.h"
#include "window_ctl/hooks.h"

namespace pawvella {
namespace {

// Answers nothing and sends nothing: the main thread's stand-in when the display cannot be reached.
class NoWindowSystem final : public WindowSystem {
 public:
  std::optional<PointerState> pointer() override { return std::nullopt; }
  NativeWindow foreground() override { return kNoWindow; }
  std::optional<WindowFacts> facts(NativeWindow) override { return std::nullopt; }
  bool walk_above(NativeWindow, size_t, const std::function<bool(NativeWindow, const WindowFacts&)>&) override { return false; }
  void walk_from_top(size_t, const std::function<bool(NativeWindow, const WindowFacts&)>&) override {}
  NativeWindow owner(NativeWindow) override { return kNoWindow; }
  NativeWindow desktop_window() override { return kNoWindow; }
  std::vector<MonitorInfo> monitors() override { return {}; }
  bool showing_desktop() override { return false; }
  uint32_t own_pid() const override { return 0; }
  bool set_click_through(NativeWindow, bool) override { return false; }
  bool set_input_region(NativeWindow, const std::vector<ScreenRect>&) override { return false; }
  bool move_window(NativeWindow, ScreenPoint) override { return false; }
  bool set_state(NativeWindow, WindowStateFlag, bool) override { return false; }
  bool restack(NativeWindow, NativeWindow, bool) override { return false; }
  bool restore_without_focus(NativeWindow) override { return false; }
  void flush() override {}
};

// The window methods touch widgets and main_windows() fills `main_` without a lock, so they belong
// to the main thread; open_window_system is also called from the control loop's thread.
class AppWindowCtlHost final : public WindowCtlHost {
 public:
  AppWindowCtlHost(AppHandle app, WindowSystemFactory windows) : app_(std::move(app)), factory_(std::move(windows)) {}

  void emit(const std::string& event, nlohmann::ordered_json payload) override { app_.emit(event, std::move(payload)); }
  void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) override {
    app_.emit_to(label, event, std::move(payload));
  }
  bool run_on_main(std::function<void()> step) override { return app_.run_on_main(std::move(step)); }
  NativeWindow native_window(std::string_view label) override { return app_.native_window_id(label); }
  // The thread is detached and nobody joins it, so `body` must own or be outlived by what it uses.
  // A system_error from starting the thread becomes false.
  bool spawn(std::string name, std::function<void()> body) override {
    try {
      spawn_named(std::move(name), std::move(body)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
  // A fresh one per call; null when there is no factory or the factory returns null.
  std::unique_ptr<WindowSystem> open_window_system() override { return factory_ ? factory_() : nullptr; }
  Clock& clock() override { return SystemClock::instance(); }
  bool is_main_thread() override { return app_.is_main_thread(); }

  // The hook is copied before it is tested, so the call uses the same function that was checked.
  // The hook methods below follow the same pattern.
  void refresh_tray() override {
    if (auto hook = window_ctl_hooks().refresh_tray)
      hook();
    else
      log_missing_hook("the tray refresh", "the tray keeps its labels");
  }
  void schedule_surface_recovery(const std::string& reason, bool deep, bool gpu) override {
    if (auto hook = window_ctl_hooks().schedule_surface_recovery)
      hook(reason, deep, gpu);
    else
      log_missing_hook("the surface recovery", "transparent surfaces are not refreshed");
  }
  void reapply_webview_transparency(const std::string& label) override {
    if (auto hook = window_ctl_hooks().reapply_webview_transparency)
      hook(label);
    else
      log_missing_hook("the web view transparency re-apply", "surfaces stay as they are");
  }
  // False covers both a hook that declines and one that is not set, so the caller cannot take an
  // unset hook for a started rebuild.
  bool request_pet_rebuild(const std::string& reason, bool force_flush) override {
    if (auto hook = window_ctl_hooks().request_pet_rebuild) return hook(reason, force_flush);
    log_missing_hook("the pet rebuild", "a lost pet window is not rebuilt");
    return false;
  }
  bool app_quitting() override { return pet_lifecycle_flags().quitting.load(); }
  // Either condition is enough: destroys still outstanding count as pending even when no rebuild
  // is running.
  bool pet_rebuild_pending() override {
    const PetLifecycleFlags& flags = pet_lifecycle_flags();
    return flags.rebuild_running.load() || flags.pending_destroys.load() > 0;
  }

  // Nullopt for a missing store and for no saved position alike. The `pawvella::` prefix is
  // needed: inside the class the bare name finds this method, not the free function.
  std::optional<SavedPosition> load_window_pos() override {
    auto store = app_.try_state<StateStore>();
    if (!store) return std::nullopt;
    const auto pos = pawvella::load_window_pos(*store);
    if (!pos) return std::nullopt;
    return SavedPosition{pos->x, pos->y, pos->dpi};
  }
  void save_window_pos(int32_t x, int32_t y, double dpi) override {
    if (auto store = app_.try_state<StateStore>()) pawvella::save_window_pos(*store, x, y, dpi);
  }
  // Scale 1.0 stands in when the store is not there.
  double read_pet_scale_setting() override {
    auto store = app_.try_state<StateStore>();
    return store ? pawvella::read_pet_scale_setting(*store) : 1.0;
  }

  // A failed open is remembered as a NoWindowSystem, so the reference stays valid for the host's
  // lifetime and the open is not tried again.
  WindowSystem& main_windows() override {
    if (!main_) {
      main_ = open_window_system();
      if (!main_) main_ = std::make_unique<NoWindowSystem>();
    }
    return *main_;
  }
  bool has_window(std::string_view label) override { return app_.has_window(label); }
  // Nullopt means success here; a string is the error text.
  std::optional<std::string> set_logical_size(std::string_view label, int width, int height) override {
    ShellWindow* window = app_.window(label);
    if (!window) return std::string("window not found: ") + std::string(label);
    window->set_size_logical(QSize(width, height));
    return std::nullopt;
  }
  std::optional<double> scale_factor(std::string_view label) override {
    ShellWindow* window = app_.window(label);
    if (!window) return std::nullopt;
    return window->scale_factor();
  }
  // Takes physical pixels, finds the screen that holds them and converts to the logical ones the
  // shell wants. With a screen origin of x 1920 and a ratio of 2, p.x 2120 becomes 1920 + 200 / 2
  // = 2020.
  bool set_outer_position(std::string_view label, ScreenPoint p) override {
    ShellWindow* window = app_.window(label);
    if (!window) return false;
    // Qt keeps each screen's origin in both pixel spaces and scales only the distance from it.
    QScreen* screen = window->screen();
    // Compares in physical pixels: a 1920x1080 logical screen at ratio 1.5 covers 2880x1620. A
    // point on no screen keeps the window's own screen, and of overlapping matches the last one
    // wins.
    for (QScreen* candidate : QGuiApplication::screens()) {
      const QRect g = candidate->geometry();
      const double dpr = candidate->devicePixelRatio();
      const QRect native(g.topLeft(), QSize(static_cast<int>(g.width() * dpr), static_cast<int>(g.height() * dpr)));
      if (native.contains(p.x, p.y)) screen = candidate;
    }
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    window->set_position_logical(QPoint(origin.x() + static_cast<int>(std::lround((p.x - origin.x()) / dpr)),
                                        origin.y() + static_cast<int>(std::lround((p.y - origin.y()) / dpr))));
    return true;
  }
  // A minimised window counts as not visible, even if the shell reports it shown.
  bool is_visible(std::string_view label) override {
    ShellWindow* window = app_.window(label);
    return window && window->is_visible() && !window->is_minimized();
  }
  // True from these one-liners means the window was found, not that the shell carried the change
  // out.
  bool show(std::string_view label) override { return with_window(label, [](ShellWindow& w) { w.show_window(); }); }
  bool hide(std::string_view label) override { return with_window(label, [](ShellWindow& w) { w.hide_window(); }); }
  bool unminimize(std::string_view label) override { return with_window(label, [](ShellWindow& w) { w.unminimize(); }); }
  bool focus(std::string_view label) override { return with_window(label, [](ShellWindow& w) { w.set_focus(); }); }
  bool set_skip_taskbar(std::string_view label, bool skip) override {
    return with_window(label, [skip](ShellWindow& w) { w.set_skip_taskbar(skip); });
  }
  // Returns the window system's own answer, and false for a label without a native window.
  bool set_always_on_top(std::string_view label, bool on) override {
    // Through the window manager: the shell's own flag re-creates the native window.
    const NativeWindow window = native_window(label);
    return window != kNoWindow && main_windows().set_state(window, WindowStateFlag::kAbove, on);
  }
  bool refuse_focus(std::string_view label) override {
    // On the native window only: the widget's own flags would re-create (and hide) the window.
    ShellWindow* window = app_.window(label);
    // The handle is null until the widget has a native window, so callers must ask after it is
    // created.
    QWindow* handle = window ? window->windowHandle() : nullptr;
    if (!handle) return false;
    handle->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    return true;
  }
  bool set_webview_visible(std::string_view label, bool visible) override {
    return with_window(label, [visible](ShellWindow& w) { w.view()->page()->setVisible(visible); });
  }
  // The shell's answer is passed on here, which with_window would drop.
  bool set_webview_frozen(std::string_view label, bool frozen) override {
    ShellWindow* window = app_.window(label);
    return window && window->set_page_frozen(frozen);
  }
  bool set_webview_zoom(std::string_view label, double zoom) override {
    return with_window(label, [zoom](ShellWindow& w) { w.view()->setZoomFactor(zoom); });
  }
  // Registers on the pet window that exists now; a window created later needs a new call, and with
  // no pet window nothing is registered.
  void watch_pet_window(std::function<void(const PetWindowEvent&)> handler) override {
    ShellWindow* window = app_.window("pet");
    if (!window) return;
    window->on_event([handler](ShellWindow& w, const WindowEvent& event) {
      using Kind = PetWindowEvent::Kind;
      PetWindowEvent out;
      switch (event.kind) {
        case WindowEventKind::kMoved: out.kind = Kind::kMoved; break;
        case WindowEventKind::kResized: out.kind = Kind::kResized; break;
        case WindowEventKind::kScaleChanged: out.kind = Kind::kScaleChanged; break;
        case WindowEventKind::kFocused: out.kind = Kind::kFocused; break;
        case WindowEventKind::kDestroyed: out.kind = Kind::kDestroyed; break;
        // These kinds return before the handler is called, so pet control does not see them.
        case WindowEventKind::kCloseRequested:
        case WindowEventKind::kFileDragEnter:
        case WindowEventKind::kFileDragOver:
        case WindowEventKind::kFileDrop:
        case WindowEventKind::kFileDragLeave: return;
      }
      out.minimised = out.kind != Kind::kDestroyed && w.is_minimized();
      handler(out);
    });
  }

 private:
  template <class Fn>
  bool with_window(std::string_view label, Fn&& fn) {
    ShellWindow* window = app_.window(label);
    if (!window) return false;
    fn(*window);
    return true;
  }

  AppHandle app_;
  WindowSystemFactory factory_;
  std::unique_ptr<WindowSystem> main_;  // the main thread's
};

}  // namespace

// An empty factory is accepted and leads to a NoWindowSystem on the main thread.
std::shared_ptr<WindowCtlHost> make_app_window_ctl_host(AppHandle app, WindowSystemFactory windows) {
  return std::make_shared<AppWindowCtlHost>(std::move(app), std::move(windows));
}

}  // namespace pawvella
