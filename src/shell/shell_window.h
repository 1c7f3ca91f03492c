// One top-level window of the app: a frameless or framed Qt window holding one web view.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "manifest/window_definitions.h"
#include "shell/shell_event.h"
#include "shell/window_event.h"

class QWebEngineView;
class QWebEngineProfile;

namespace pawvella {

struct WebviewOptions {
  std::string url;  // full page address to load; empty loads nothing
  QWebEngineProfile* profile = nullptr;  // the app's shared profile when null
};

class ShellWindow final : public QWidget {
  Q_OBJECT

 public:
  using EventHandler = std::function<void(ShellWindow&, const WindowEvent&)>;
  using PageEventSink = std::function<void(const ShellEvent&)>;

  ShellWindow(const WindowDefinition& definition, QWebEngineProfile* profile);
  ~ShellWindow() override;

  const std::string& label() const { return definition_.label; }
  const WindowDefinition& definition() const { return definition_; }
  // Loads a page address (only our own origin is ever navigated to).
  void load_page(const std::string& url);
  QWebEngineView* view() const { return view_; }
  // Freezes (suspends) the page while the engine does not show it, or makes it active again; answers
  // whether it is in that state now. A page frozen before its load is done would never finish it, so
  // a freeze asked for then waits for the load, and a resume in between drops it.
  bool set_page_frozen(bool frozen);

  void show_window();
  void hide_window();
  void unminimize();
  void set_focus();
  // Asks to close: CloseRequested handlers may refuse; otherwise the window is destroyed.
  void request_close();
  // Destroys without asking.
  void destroy_window();

  bool is_visible() const;
  bool is_minimized() const;
  bool is_focused() const;
  double scale_factor() const;
  QPoint outer_position_physical() const;
  QSize inner_size_physical() const;
  void set_position_logical(QPoint position);
  void set_size_logical(QSize size);
  void set_always_on_top(bool on);
  void set_skip_taskbar(bool on);
  void set_visible_on_all_workspaces(bool on);
  void set_ignore_cursor_events(bool ignore);
  uint32_t native_id() const;

  // The transparent surface asserted again: the translucent attributes, then the page background
  // nudged to another transparent colour and back so that it repaints. The deep form also hides and
  // shows the page's view and repaints the window when it is shown.
  void reapply_transparency(bool deep, bool shown);
  // The page's render process ended other than normally (crashed, killed or out of memory).
  void on_render_process_gone(std::function<void()> handler);
  // Then the window closes (the app's pages share one render process, and a page loaded again in a new
  // one may lack its injected interface); its owner builds it again when next needed. Off for a window
  // whose owner recovers its page itself.
  void set_close_on_render_loss(bool on) { close_on_render_loss_ = on; }

  void on_event(EventHandler handler);
  // The page interface installs the sink through which events reach this window's page.
  void set_page_event_sink(PageEventSink sink);
  void deliver_page_event(const ShellEvent& event) const;

  // Called once when the window is gone; the registry removes it.
  std::function<void(const std::string& label)> on_destroyed;
  // Called on the main thread when Qt gives the window a new native window.
  std::function<void(const std::string& label, uint32_t native_id)> on_native_id_changed;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void apply_x11_hints();
  void on_render_process_terminated(bool normal);
  void report(const WindowEvent& event);
  void watch_drags(QObject* object);
  bool report_file_drag(QObject* target, QEvent* event);
  void end_file_drag();
  bool freeze_now();

  WindowDefinition definition_;
  QWebEngineView* view_ = nullptr;
  std::vector<EventHandler> handlers_;
  std::vector<std::function<void()>> render_gone_handlers_;
  bool close_on_render_loss_ = true;
  PageEventSink page_sink_;
  double last_scale_ = 1.0;
  bool skip_taskbar_ = false;
  bool all_workspaces_ = false;
  bool destroying_ = false;
  bool file_drag_active_ = false;
  bool forwarding_drag_ = false;  // a file drag entered and neither dropped nor left yet
  bool page_loaded_ = false;      // the current page's load has finished
  bool freeze_wanted_ = false;
};

}  // namespace pawvella
