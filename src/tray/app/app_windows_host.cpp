/*
 * Lets the secondary-window logic drive real Qt windows by label. Calls that touch a window and
 * need an answer hop to the main thread through on_main, and fold a missing window and an
 * unanswered hop into one empty, false or error result; steps for the pet and for raising a window
 * are queued and return at once. Window control's state is looked up on demand and cached once
 * found, so it may be registered later than this host is made. While it is absent, some calls fall
 * back to the plain window and others do nothing or answer empty.
 */
#include "tray/app/app_windows_host.h"

#include <QCursor>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "manifest/window_definitions.h"
#include "shell/page_scheme.h"
#include "shell/shell_window.h"
#include "tray/app/on_main.h"
#include "tray/app/qt_menu.h"
#include "util/log.h"
#include "window_ctl/hooks.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/lock_ui.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/pet_window.h"
#include "window_ctl/rescue.h"
#include "window_ctl/webview_suspend.h"
#include "window_ctl/window_ctl_setup.h"

namespace pawvella {
namespace {

constexpr const char* kFallbackFolder = "EBWebView-secondary-fallback";

// Whole items are compared, so "shop" does not match "shopping". For "quick-menu,shop" the first
// pass drops 11 characters, the name and its comma. The last item has no comma, so the min keeps
// the drop at 4 instead of 5, which leaves the list empty and ends the loop.
[[maybe_unused]] bool label_listed(std::string_view list, std::string_view label) {
  while (!list.empty()) {
    const std::string_view item = list.substr(0, list.find(','));
    if (item == label) return true;
    list.remove_prefix(std::min(list.size(), item.size() + 1));
  }
  return false;
}

class AppWindowsHost final : public WindowsHost {
 public:
  AppWindowsHost(AppHandle app, std::function<void(const std::string&)> choose)
      : app_(std::move(app)), choose_(std::move(choose)) {}

  std::optional<std::string> definition_url(std::string_view label) override {
    const WindowDefinition* definition = find_window_definition(label);
    if (!definition) return std::nullopt;
    return definition->url;
  }
  // Only the window's existence is asked, so a hidden pet still counts as available.
  bool pet_environment_available() override { return app_.has_window("pet"); }
  std::optional<std::string> fallback_folder() override { return (app_.data_dir() / kFallbackFolder).string(); }

  // Returns nothing on success and the reason as text on failure, so a caller that finds a value
  // has found an error.
  std::optional<std::string> create_window(const std::string& label, const std::string& url, bool visible, bool focus,
                                           WebviewMode mode) override {
#ifdef PAWVELLA_TEST_HOOKS
    // Test builds only: labels named in PAWVELLA_TEST_FAIL_WINDOWS ("quick-menu,shop") fail to build.
    if (const char* failing = std::getenv("PAWVELLA_TEST_FAIL_WINDOWS"); failing && label_listed(failing, label))
      return "test build: the " + label + " window is refused";
#endif
    auto answer = on_main(app_, [this, label, url, visible, focus, mode]() -> std::optional<std::string> {
      const WindowDefinition* found = find_window_definition(label);
      if (!found) return "asset not found: " + label + " window config missing";
      // A copy, because visibility and focus are overridden for this one window and the shared
      // definition must keep its own values. Focus can only be taken away here: a definition with
      // focus off stays so even when focus is asked for.
      WindowDefinition definition = *found;
      definition.visible = visible;
      if (!focus) definition.focus = false;
      WebviewOptions options;
      options.url = page_url(url);
      // In fallback mode the window gets the separate profile or is not built at all; it does not
      // slip back to the usual profile unnoticed.
      if (mode == WebviewMode::kIsolatedFallbackDataDir) {
        options.profile = isolated_profile();
        if (!options.profile) return std::string("the fallback web profile could not be made");
      }
      auto built = app_.build_window(definition, options);
      if (auto* error = std::get_if<std::string>(&built)) return *error;
      ShellWindow* window = std::get<ShellWindow*>(built);
      // The shelf takes file drops through its own native drop target.
      if (label == "file-shelf") window->view()->setAcceptDrops(false);
      if (definition.transparent) {
        if (auto hook = window_ctl_hooks().reapply_webview_transparency) hook(label);
      }
      return std::nullopt;
    });
    // Two optionals are nested here: the outer is the hop's, the inner the build's. An empty inner
    // means success, so an empty outer has to be turned into an error text or a step that never
    // answered would look like a built window.
    return answer ? *answer : std::optional<std::string>("the window shell did not answer");
  }

  // Binds the handler to the window that has this label now. With no such window nothing is
  // attached and the caller is not told, so the window must be created first. The handler is
  // copied into the window's own callback and does not depend on the caller's object.
  void attach(const std::string& label, SecondaryEventHandler handler) override {
    (void)on_main(app_, [this, label, handler = std::move(handler)] {
      ShellWindow* window = app_.window(label);
      if (!window) return false;
      window->on_event([handler](ShellWindow&, const WindowEvent& event) {
        using Kind = SecondaryWindowEvent::Kind;
        switch (event.kind) {
          case WindowEventKind::kMoved: handler({Kind::kMoved}); break;
          case WindowEventKind::kResized: handler({Kind::kResized}); break;
          // One shell event splits in two here: focused true becomes kFocusGained, false becomes
          // kFocusLost.
          case WindowEventKind::kFocused: handler({event.focused ? Kind::kFocusGained : Kind::kFocusLost}); break;
          case WindowEventKind::kCloseRequested: handler({Kind::kCloseRequested}); break;
          case WindowEventKind::kDestroyed: handler({Kind::kDestroyed}); break;
          case WindowEventKind::kScaleChanged: handler({Kind::kScaleChanged}); break;
          default: break;  // file drags reach the windows that take them through their own handlers
        }
      });
      return true;
    });
  }

  bool exists(std::string_view label) override { return app_.has_window(label); }
  std::optional<bool> visible(std::string_view label) override {
    return ask(label, [](ShellWindow& w) { return w.is_visible(); });
  }
  std::optional<bool> minimized(std::string_view label) override {
    return ask(label, [](ShellWindow& w) { return w.is_minimized(); });
  }
  std::optional<bool> focused(std::string_view label) override {
    return ask(label, [](ShellWindow& w) { return w.is_focused(); });
  }
  bool show(std::string_view label) override { return act(label, [](ShellWindow& w) { w.show_window(); }); }
  bool hide(std::string_view label) override { return act(label, [](ShellWindow& w) { w.hide_window(); }); }
  bool unminimize(std::string_view label) override { return act(label, [](ShellWindow& w) { w.unminimize(); }); }
  bool focus(std::string_view label) override { return act(label, [](ShellWindow& w) { w.set_focus(); }); }
  bool request_close(std::string_view label) override { return act(label, [](ShellWindow& w) { w.request_close(); }); }
  bool destroy(std::string_view label) override { return act(label, [](ShellWindow& w) { w.destroy_window(); }); }
  // Window control is preferred and its answer is returned as it is, so a false from it is not
  // tried again on the window. The shell window is set directly only while window control is not
  // available.
  bool set_always_on_top(std::string_view label, bool on) override {
    return on_main(app_, [this, label = std::string(label), on] {
             WindowCtlHost* host = ctl_host();
             if (host) return host->set_always_on_top(label, on);
             ShellWindow* window = app_.window(label);
             if (window) window->set_always_on_top(on);
             return window != nullptr;
           }).value_or(false);
  }
  void set_tool_layer(std::string_view label, bool topmost) override {
    with_ctl(label, [topmost](WindowCtlHost& host, const std::string& l) { tool_window_layer_step(host, l, topmost); });
  }
  void revive_tool_layer(std::string_view label, bool topmost) override {
    with_ctl(label, [topmost](WindowCtlHost& host, const std::string& l) { sticky_layer_step(host, l, topmost); });
  }
  // Queued and not waited for, so the window may still be below others when this returns. Raising
  // changes only the stacking; activation and focus are asked for as well so that the keyboard
  // follows.
  void raise_above_all(std::string_view label) override {
    app_.queue_window_op(std::string(label), [](ShellWindow& window) {
      window.raise();
      window.activateWindow();
      window.set_focus();
    });
  }
  bool set_zoom(std::string_view label, double zoom) override {
    return act(label, [zoom](ShellWindow& w) { w.view()->setZoomFactor(zoom); });
  }
  void set_memory_low(std::string_view label, bool low) override {
    with_ctl(label, [low](WindowCtlHost& host, const std::string& l) { set_webview_memory_target(host, l, low); });
  }
  // Answers whether the page is in the wanted state at the end, so a repeated request for the same
  // state gives true without a second change.
  bool discard_page(std::string_view label, bool discard) override {
    return ask(label, [discard](ShellWindow& w) {
             QWebEnginePage* page = w.view()->page();
             const auto wanted = discard ? QWebEnginePage::LifecycleState::Discarded : QWebEnginePage::LifecycleState::Active;
             // Qt WebEngine does not discard a page that is visible, so the window has to be
             // hidden first; false tells the caller that the page was kept.
             if (discard && page->isVisible()) return false;
             if (page->lifecycleState() != wanted) page->setLifecycleState(wanted);
             return page->lifecycleState() == wanted;
           }).value_or(false);
  }
  void resume_webview(std::string_view label) override {
    with_ctl(label, [](WindowCtlHost& host, const std::string& l) { resume_window_webview(host, l); });
  }
  void suspend_webview(std::string_view label) override {
    with_ctl(label, [](WindowCtlHost& host, const std::string& l) { schedule_webview_suspend(host, l); });
  }
  std::optional<PhysRect> outer_rect(std::string_view label) override {
    auto answer = on_main(app_, [this, label = std::string(label)]() -> std::optional<PhysRect> {
      ShellWindow* window = app_.window(label);
      if (!window) return std::nullopt;
      const QPoint at = window->outer_position_physical();
      const QSize size = window->inner_size_physical();
      return PhysRect{at.x(), at.y(), size.width(), size.height()};
    });
    return answer ? *answer : std::nullopt;
  }
  std::optional<double> scale_factor(std::string_view label) override {
    return ask(label, [](ShellWindow& w) { return w.scale_factor(); });
  }
  // Unlike set_always_on_top, this has no fallback to the shell window: without window control the
  // window is not moved and the answer is false.
  bool set_outer_position(std::string_view label, IntPos position) override {
    return on_main(app_, [this, label = std::string(label), position] {
             WindowCtlHost* host = ctl_host();
             return host && host->set_outer_position(label, ScreenPoint{position.x, position.y});
           }).value_or(false);
  }
  bool set_logical_size(std::string_view label, double width, double height) override {
    return act(label, [width, height](ShellWindow& w) {
      // Qt takes whole logical pixels, so fractions are rounded to the nearest, halves away from
      // zero: 320.5 becomes 321.
      w.set_size_logical(QSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))));
    });
  }
  bool set_min_logical_size(std::string_view label, double width, double height) override {
    return act(label, [width, height](ShellWindow& w) {
      w.setMinimumSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    });
  }
  bool set_physical_size(std::string_view label, int32_t width, int32_t height) override {
    return act(label, [width, height](ShellWindow& w) {
      // The shell is sized in logical pixels, so the physical size is divided by the window's
      // scale: 300 by 150 at 1.5 becomes 200 by 100. A scale of zero or less would give no usable
      // size and is read as 1.
      const double scale = w.scale_factor() > 0 ? w.scale_factor() : 1.0;
      w.set_size_logical(QSize(static_cast<int>(std::lround(width / scale)), static_cast<int>(std::lround(height / scale))));
    });
  }
  bool set_size_limits(std::string_view label, std::optional<std::pair<double, double>> min,
                       std::optional<std::pair<double, double>> max) override {
    return act(label, [min, max](ShellWindow& w) {
      const auto logical = [](std::pair<double, double> size) {
        return QSize(static_cast<int>(std::lround(size.first)), static_cast<int>(std::lround(size.second)));
      };
      // A missing bound lifts that limit and does not leave the old one in place, so a caller that
      // wants to keep both must pass both each time.
      w.setMinimumSize(min ? logical(*min) : QSize(0, 0));
      w.setMaximumSize(max ? logical(*max) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    });
  }
  bool set_focusable(std::string_view label, bool focusable) override {
    return act(label, [focusable](ShellWindow& w) {
      // The window flag means the opposite of focusable, so equal values show that it is out of
      // date. With focusable true and the flag set, the test below gives true == true and the flag
      // is cleared; a second call gives false == true and leaves the native window alone.
      w.setAttribute(Qt::WA_ShowWithoutActivating, !focusable);
      // Changing a window flag re-creates the native window: only when it differs.
      if (w.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) == focusable)
        w.setWindowFlag(Qt::WindowDoesNotAcceptFocus, !focusable);
    });
  }
  void clear_click_through(std::string_view label) override {
    with_ctl(label, [](WindowCtlHost& host, const std::string& l) {
      (void)set_window_click_through(host, host.main_windows(), l, true, false);
    });
  }
  std::optional<WorkArea> monitor_at(IntPos point) override {
    auto answer = on_main(app_, [this, point]() -> std::optional<WorkArea> {
      WindowCtlHost* host = ctl_host();
      if (!host) return std::nullopt;
      const std::vector<MonitorInfo> monitors = host->main_windows().monitors();
      const MonitorInfo* monitor = monitor_at_point(monitors, ScreenPoint{point.x, point.y});
      if (!monitor) return std::nullopt;
      const ScreenRect& work = monitor->work;
      // Each side is at least 1, so a caller that divides by the work area or clamps to it does
      // not meet a zero or negative size: a width of 0 is reported as 1.
      return WorkArea{work.left, work.top, static_cast<int32_t>(std::max<int64_t>(1, work.width())),
                      static_cast<int32_t>(std::max<int64_t>(1, work.height())), monitor->scale};
    });
    return answer ? *answer : std::nullopt;
  }
  // Gives the full bounds of the monitors, where monitor_at gives the work area. An empty list can
  // also mean that window control is not available or that the main thread did not answer.
  std::vector<PhysRect> monitor_rects() override {
    auto answer = on_main(app_, [this]() -> std::vector<PhysRect> {
      WindowCtlHost* host = ctl_host();
      std::vector<PhysRect> rects;
      if (!host) return rects;
      for (const MonitorInfo& m : host->main_windows().monitors())
        rects.push_back(PhysRect{m.bounds.left, m.bounds.top, static_cast<int32_t>(m.bounds.width()),
                                 static_cast<int32_t>(m.bounds.height())});
      return rects;
    });
    return answer ? *answer : std::vector<PhysRect>{};
  }
  std::optional<IntPos> cursor() override {
    auto answer = on_main(app_, [this]() -> std::optional<IntPos> {
      WindowCtlHost* host = ctl_host();
      auto pointer = host ? host->main_windows().pointer() : std::nullopt;
      if (!pointer) return std::nullopt;
      return IntPos{pointer->position.x, pointer->position.y};
    });
    return answer ? *answer : std::nullopt;
  }

  std::optional<PointerSample> pointer_sample() override {
    // Off the main thread (the tear-off's 8 ms poll) the pointer is read on a server connection of the
    // calling thread's own, opened at its first read: no hop to the main thread per read.
    if (!app_.is_main_thread()) {
      // Kept per thread and not per host, so two polling threads do not share a connection; it is
      // released when its thread ends.
      thread_local std::unique_ptr<WindowSystem> own;
      thread_local bool opened = false;
      if (!opened) {
        // Set before the attempt, so a thread whose connection could not be opened does not try
        // again at each read. Such a thread keeps using the main-thread path below.
        opened = true;
        if (WindowCtlHost* host = ctl_host()) own = host->open_window_system();
      }
      if (own) {
        const auto pointer = own->pointer();
        // With a connection of its own, a failed read is reported as empty and is not tried again
        // through the main thread.
        if (!pointer) return std::nullopt;
        return PointerSample{double(pointer->position.x), double(pointer->position.y), pointer->left};
      }
    }
    auto answer = on_main(app_, [this]() -> std::optional<PointerSample> {
      WindowCtlHost* host = ctl_host();
      auto pointer = host ? host->main_windows().pointer() : std::nullopt;
      if (!pointer) return std::nullopt;
      return PointerSample{double(pointer->position.x), double(pointer->position.y), pointer->left};
    });
    return answer ? *answer : std::nullopt;
  }

  void emit(const std::string& event, nlohmann::ordered_json payload) override { app_.emit(event, std::move(payload)); }
  void emit_to(const std::string& label, const std::string& event, nlohmann::ordered_json payload) override {
    app_.emit_to(label, event, std::move(payload));
  }

  void hide_pet_for_minigame() override {
    // The namespace prefix is needed: inside the class the bare name finds this method and hides
    // the free function of the same name.
    queue_ctl([](const WindowCtl& ctl) { pawvella::hide_pet_for_minigame(ctl); }, "hide_pet_for_minigame");
  }
  void restore_after_minigame() override {
    queue_ctl([](const WindowCtl& ctl) { pawvella::restore_after_minigame(ctl); }, "restore_after_minigame");
  }
  void focus_minigame(std::string_view label) override {
    // The label is copied into the step, because the caller's view may be gone by the time the
    // queue reaches it.
    queue_ctl([label = std::string(label)](const WindowCtl& ctl) { focus_window_step(*ctl.host, label); },
              "focus_minigame_window");
  }
  bool pet_window_on_screen(std::string_view label) override {
    return on_main(app_, [this, label = std::string(label)] {
             WindowCtlHost* host = ctl_host();
             // This already runs on the main thread, so the window is asked directly; going
             // through ask would start a second hop from inside the first.
             if (!host) return ask_now(label, [](ShellWindow& w) { return w.is_visible() && !w.is_minimized(); });
             return pawvella::pet_window_on_screen(*host, host->main_windows(), label);
           }).value_or(false);
  }
  bool foreground_is_own_process() override {
    return on_main(app_, [this] {
             WindowCtlHost* host = ctl_host();
             return host && pawvella::foreground_is_own_process(host->main_windows());
           }).value_or(false);
  }
  void relayer_pet() override {
    // always_on_top is loaded when the queued step runs, so a change made between the call and the
    // step is honoured.
    queue_ctl([](const WindowCtl& ctl) { schedule_pet_layering(ctl, ctl.state->always_on_top.load(), false); },
              "schedule_pet_layering");
  }
  // Returns once the menu is up, without waiting for a choice. The chosen id arrives later through
  // choose_, and closed is called when the menu is about to hide. An empty result means the menu
  // was shown.
  std::optional<std::string> popup_menu(std::vector<MenuEntry> entries, std::function<void()> closed) override {
    auto answer = on_main(app_, [this, entries = std::move(entries), closed = std::move(closed)]() -> std::optional<std::string> {
      // With the pet window as its parent, the menu is deleted along with that window; otherwise
      // it deletes itself on closing. No pointer to it may be kept after this step.
      auto* menu = new QMenu(app_.window("pet"));
      menu->setAttribute(Qt::WA_DeleteOnClose);
      // The callback is copied into the menu, so a later choice does not reach back into this
      // host.
      fill_qmenu(*menu, entries, [choose = choose_](const std::string& id) {
        if (choose) choose(id);
      });
      QObject::connect(menu, &QMenu::aboutToHide, menu, [closed] {
        if (closed) closed();
      });
      // popup, never exec: a nested event loop would run queued main-thread steps inside it.
      menu->popup(QCursor::pos());
      return std::nullopt;
    });
    return answer ? *answer : std::optional<std::string>("the window shell did not answer");
  }

  bool run_on_main(std::function<void()> step) override { return app_.run_on_main(std::move(step)); }
  Clock& clock() override { return SystemClock::instance(); }
  void log(const std::string& line) override { log_line(line); }

 private:
  // The label becomes a string of the step's own, because a string_view only borrows the caller's
  // text. An empty result stands for a missing window as well as for a main thread that gave no
  // answer.
  template <class Fn>
  std::optional<bool> ask(std::string_view label, Fn fn) {
    auto answer = on_main(app_, [this, label = std::string(label), fn]() -> std::optional<bool> {
      ShellWindow* window = app_.window(label);
      if (!window) return std::nullopt;
      return fn(*window);
    });
    return answer ? *answer : std::nullopt;
  }
  // For steps already on the main thread: it touches the window with no hop. A missing window
  // gives false, the same as an fn that answers false.
  template <class Fn>
  bool ask_now(const std::string& label, Fn fn) {
    ShellWindow* window = app_.window(label);
    return window && fn(*window);
  }
  // True says that the window was found and fn ran, not that anything changed: showing a window
  // that is already shown is still true.
  template <class Fn>
  bool act(std::string_view label, Fn fn) {
    return on_main(app_, [this, label = std::string(label), fn] {
             ShellWindow* window = app_.window(label);
             if (window) fn(*window);
             return window != nullptr;
           }).value_or(false);
  }
  // Main thread: window control's host, when its state is registered.
  WindowCtlHost* ctl_host() {
    const WindowCtl* ctl = window_ctl();
    return ctl ? ctl->host.get() : nullptr;
  }
  // Looks the state up until it is found, then keeps the result. A miss is not cached, so a call
  // made too early does no lasting harm. The returned pointer stays good after the lock is
  // released, because ctl_ is filled once and not reset or replaced afterwards.
  const WindowCtl* window_ctl() {
    std::lock_guard lock(ctl_mutex_);
    if (!ctl_) {
      auto state = app_.try_state<WindowCtlState>();
      if (!state) return nullptr;
      ctl_ = window_ctl_for(app_, *state);
    }
    return &*ctl_;
  }
  // Goes through on_main like the calls that answer, but reports nothing back. Without window
  // control fn is skipped with no log line, whereas queue_ctl logs the step it leaves out.
  template <class Fn>
  void with_ctl(std::string_view label, Fn fn) {
    (void)on_main(app_, [this, label = std::string(label), fn] {
      if (WindowCtlHost* host = ctl_host()) fn(*host, label);
      return true;
    });
  }
  // For steps whose result the caller does not need. The lookup is done on the calling thread, so
  // a missing window control is logged at once under the name in what, and nothing is queued.
  template <class Fn>
  void queue_ctl(Fn fn, const char* what) {
    const WindowCtl* ctl = window_ctl();
    if (!ctl) {
      log_missing_hook(what, "the pet window is left as it is");
      return;
    }
    // The step gets its own copy, since it may run after this method has returned.
    WindowCtl copy = *ctl;
    (void)app_.run_on_main([copy, fn] { fn(copy); });
  }
  // Makes the fallback profile at first need and then gives the same one to each later fallback
  // window. There is no lock, so it must stay on the main thread. If the shared profile is
  // missing, nothing is cached and the next call tries again.
  QWebEngineProfile* isolated_profile() {
    if (isolated_) return isolated_;
    QWebEngineProfile* shared = app_.profile();
    if (!shared) return nullptr;
    // The shared profile becomes the Qt parent and deletes this one with itself, so isolated_ is a
    // plain pointer that must not be deleted here.
    isolated_ = new QWebEngineProfile(QStringLiteral("pawvella-secondary-fallback"), shared);
    isolated_->setPersistentStoragePath(QString::fromStdString((app_.data_dir() / kFallbackFolder).string()));
    // Scheme handlers are installed per profile, so without this the new profile could not serve
    // pawvella pages. Both profiles use the same handler object. The getter returns it as const
    // while the installer takes it as non-const, hence the cast.
    if (const QWebEngineUrlSchemeHandler* handler = shared->urlSchemeHandler("pawvella"))
      isolated_->installUrlSchemeHandler("pawvella", const_cast<QWebEngineUrlSchemeHandler*>(handler));
    return isolated_;
  }

  AppHandle app_;
  // May be empty; choices made in a popped-up menu are then dropped.
  std::function<void(const std::string&)> choose_;
  // Guards the lookup and first fill of ctl_, which callers on different threads can reach at the
  // same time.
  std::mutex ctl_mutex_;
  std::optional<WindowCtl> ctl_;
  QWebEngineProfile* isolated_ = nullptr;  // main thread
};

}  // namespace

std::unique_ptr<WindowsHost> make_app_windows_host(const AppHandle& app,
                                                   std::function<void(const std::string&)> handle_menu_action) {
  return std::make_unique<AppWindowsHost>(app, std::move(handle_menu_action));
}

}  // namespace pawvella
