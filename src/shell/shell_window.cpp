#include "shell/shell_window.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QScreen>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <cmath>
#include <xcb/xcb.h>

#include "shell/page_scheme.h"
#include "shell/x11_window_hints.h"
#include "util/log.h"

namespace pawvella {
namespace {

// Pages may only navigate inside our own origin and may not open windows.
class ShellPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override { return is_own_page_url(url); }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

int logical(double value) { return static_cast<int>(std::lround(value)); }

// The browser's editing menu, in the pages' language, for a right click in a text field; none elsewhere.
void show_editing_menu(QWebEngineView* view, QPoint at) {
  const QWebEngineContextMenuRequest* request = view->lastContextMenuRequest();
  if (!request || !request->isContentEditable()) return;
  using Flag = QWebEngineContextMenuRequest::EditFlag;
  struct Item {
    QWebEnginePage::WebAction action;
    const char* label;
    Flag flag;
  };
  static constexpr Item kItems[] = {
      {QWebEnginePage::Undo, "撤销", Flag::CanUndo},     {QWebEnginePage::Redo, "重做", Flag::CanRedo},
      {QWebEnginePage::Cut, "剪切", Flag::CanCut},       {QWebEnginePage::Copy, "复制", Flag::CanCopy},
      {QWebEnginePage::Paste, "粘贴", Flag::CanPaste},   {QWebEnginePage::SelectAll, "全选", Flag::CanSelectAll},
  };
  auto* menu = new QMenu(view);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QWebEnginePage* page = view->page();
  for (const Item& item : kItems) {
    if (item.action == QWebEnginePage::Cut || item.action == QWebEnginePage::SelectAll) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromUtf8(item.label));
    action->setEnabled(request->editFlags().testFlag(item.flag));
    QObject::connect(action, &QAction::triggered, page, [page, web = item.action] { page->triggerAction(web); });
  }
  menu->popup(view->mapToGlobal(at));
}

}  // namespace

ShellWindow::ShellWindow(const WindowDefinition& definition, QWebEngineProfile* profile)
    : QWidget(nullptr), definition_(definition) {
  const WindowDefinition& d = definition_;
  Qt::WindowFlags flags = Qt::Window;
  if (!d.decorations) flags |= Qt::FramelessWindowHint;
  if (d.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  if (!d.focusable) flags |= Qt::WindowDoesNotAcceptFocus;
  if (d.decorations) {
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (d.minimizable) flags |= Qt::WindowMinimizeButtonHint;
    if (d.maximizable && d.resizable) flags |= Qt::WindowMaximizeButtonHint;
    if (d.closable) flags |= Qt::WindowCloseButtonHint;
  }
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(d.title));
  setObjectName(QString::fromStdString(d.label));
  if (!d.focus) setAttribute(Qt::WA_ShowWithoutActivating);
  if (d.transparent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
  }

  // The web view draws through a texture child that arrives only once its page starts; a window created
  // before that is destroyed and created again (a new X window) to switch its surface. A hidden texture
  // child from the start gives the window its final surface at once; it is never shown, so it never
  // makes a context of its own.
  (new QOpenGLWidget(this))->hide();

  view_ = new QWebEngineView(this);
  auto* page = new ShellPage(profile, view_);
  if (d.transparent) page->setBackgroundColor(Qt::transparent);
  if (d.clipboard_write) page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  view_->setPage(page);
  connect(page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            on_render_process_terminated(status == QWebEnginePage::NormalTerminationStatus);
          });
  connect(page, &QWebEnginePage::loadStarted, this, [this] { page_loaded_ = false; });
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool) {
    page_loaded_ = true;
    if (freeze_wanted_) freeze_now();
  });
  // Files dropped on a window without native drops go to the page's own drop handling.
  if (d.drag_drop_enabled) watch_drags(view_);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, view_, [view = view_](QPoint at) { show_editing_menu(view, at); });

  const QSize size(logical(d.width), logical(d.height));
  if (d.resizable) {
    setMinimumSize(d.min_width ? logical(*d.min_width) : 0, d.min_height ? logical(*d.min_height) : 0);
    setMaximumSize(d.max_width ? logical(*d.max_width) : QWIDGETSIZE_MAX,
                   d.max_height ? logical(*d.max_height) : QWIDGETSIZE_MAX);
    resize(size);
  } else {
    setFixedSize(size);
  }
  view_->resize(size);

  if (d.center) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
  }

  skip_taskbar_ = d.skip_taskbar;
  all_workspaces_ = d.visible_on_all_workspaces;
  winId();  // creates the native window; its hints follow in event() whenever Qt re-creates it
  apply_x11_hints();
  if (windowHandle()) {
    last_scale_ = windowHandle()->devicePixelRatio();
    connect(windowHandle(), &QWindow::screenChanged, this, [this](QScreen*) {
      const double scale = scale_factor();
      if (scale != last_scale_) {
        last_scale_ = scale;
        WindowEvent event{WindowEventKind::kScaleChanged};
        event.scale = scale;
        report(event);
      }
    });
  }

  if (d.visible) show_window();
}

void ShellWindow::load_page(const std::string& url) { view_->load(QUrl(QString::fromStdString(url))); }

ShellWindow::~ShellWindow() = default;

bool ShellWindow::set_page_frozen(bool frozen) {
  freeze_wanted_ = frozen;
  if (frozen) return page_loaded_ && freeze_now();
  QWebEnginePage* page = view_->page();
  if (page->lifecycleState() != QWebEnginePage::LifecycleState::Active)
    page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  return page->lifecycleState() == QWebEnginePage::LifecycleState::Active;
}

bool ShellWindow::freeze_now() {
  QWebEnginePage* page = view_->page();
  // The engine freezes only a page it does not show.
  if (page->isVisible()) return false;
  page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
  return page->lifecycleState() == QWebEnginePage::LifecycleState::Frozen;
}

void ShellWindow::apply_x11_hints() {
  if (skip_taskbar_) x11::set_net_wm_state(native_id(), true, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
  if (all_workspaces_) {
    x11::set_net_wm_state(native_id(), true, {"_NET_WM_STATE_STICKY"});
    x11::set_all_workspaces(native_id(), true);
  }
}

void ShellWindow::show_window() {
  const bool was_hidden = !isVisible();
  if (was_hidden && definition_.focus) {
    show();
    raise();
    activateWindow();
  } else {
    show();
  }
}

void ShellWindow::hide_window() { hide(); }

void ShellWindow::unminimize() {
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
}

void ShellWindow::set_focus() {
  raise();
  activateWindow();
}

void ShellWindow::request_close() { close(); }

void ShellWindow::destroy_window() {
  if (destroying_) return;
  end_file_drag();
  destroying_ = true;
  hide();
  report(WindowEvent{WindowEventKind::kDestroyed});
  if (on_destroyed) on_destroyed(definition_.label);
  deleteLater();
}

bool ShellWindow::is_visible() const { return isVisible(); }
bool ShellWindow::is_minimized() const { return isMinimized(); }
bool ShellWindow::is_focused() const { return isActiveWindow(); }

double ShellWindow::scale_factor() const { return windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF(); }

QPoint ShellWindow::outer_position_physical() const {
  const double scale = scale_factor();
  const QPoint p = frameGeometry().topLeft();
  return {logical(p.x() * scale), logical(p.y() * scale)};
}

QSize ShellWindow::inner_size_physical() const {
  const double scale = scale_factor();
  return {logical(width() * scale), logical(height() * scale)};
}

void ShellWindow::set_position_logical(QPoint position) { move(position); }

void ShellWindow::set_size_logical(QSize size) {
  if (definition_.resizable)
    resize(size);
  else
    setFixedSize(size);  // the user still cannot resize it; the code can
}

void ShellWindow::set_always_on_top(bool on) {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, on);  // re-creates the native window state
  apply_x11_hints();
  if (visible) show();
}

void ShellWindow::set_skip_taskbar(bool on) {
  skip_taskbar_ = on;
  x11::set_net_wm_state(native_id(), on, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
}

void ShellWindow::set_visible_on_all_workspaces(bool on) {
  all_workspaces_ = on;
  x11::set_net_wm_state(native_id(), on, {"_NET_WM_STATE_STICKY"});
  x11::set_all_workspaces(native_id(), on);
}

void ShellWindow::set_ignore_cursor_events(bool ignore) {
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowTransparentForInput, ignore);
}

uint32_t ShellWindow::native_id() const { return static_cast<uint32_t>(winId()); }

void ShellWindow::on_event(EventHandler handler) { handlers_.push_back(std::move(handler)); }

void ShellWindow::reapply_transparency(bool deep, bool shown) {
  if (!definition_.transparent) return;
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  QWebEnginePage* page = view_->page();
  page->setBackgroundColor(QColor(1, 0, 0, 0));
  page->setBackgroundColor(Qt::transparent);
  if (!deep) return;
  if (shown) {
    page->setVisible(false);
    page->setVisible(true);
    update();
    view_->repaint();
  }
}

void ShellWindow::on_render_process_gone(std::function<void()> handler) {
  render_gone_handlers_.push_back(std::move(handler));
}

void ShellWindow::on_render_process_terminated(bool normal) {
  if (normal) return;
  const auto handlers = render_gone_handlers_;
  for (const auto& h : handlers) h();
  if (!close_on_render_loss_ || destroying_) return;
  log_line("the page of window " + label() + " lost its render process; the window closes and is built again when next needed");
  QTimer::singleShot(0, this, [this] { destroy_window(); });
}

void ShellWindow::set_page_event_sink(PageEventSink sink) { page_sink_ = std::move(sink); }

void ShellWindow::deliver_page_event(const ShellEvent& event) const {
  if (page_sink_) page_sink_(event);
}

void ShellWindow::report(const WindowEvent& event) {
  // Copy, in case a handler adds another while we iterate.
  const auto handlers = handlers_;
  for (const auto& handler : handlers) handler(*this, event);
}

bool ShellWindow::event(QEvent* event) {
  // Adding the web view's GL surface makes Qt re-create the native window before it first maps;
  // the hints must then be set again on the new one.
  if (event->type() == QEvent::WinIdChange) {
    apply_x11_hints();
    if (on_native_id_changed) on_native_id_changed(label(), native_id());
  }
  return QWidget::event(event);
}

// The web view draws through a child widget that Qt may replace: every widget below the view is watched.
void ShellWindow::watch_drags(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children())
    if (child->isWidgetType()) watch_drags(child);
}

bool ShellWindow::eventFilter(QObject* watched, QEvent* event) {
  if (forwarding_drag_) return false;
  if (event->type() == QEvent::ChildAdded) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child->isWidgetType()) watch_drags(child);
  }
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::DragLeave:
      return report_file_drag(watched, event);
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool ShellWindow::report_file_drag(QObject* target, QEvent* event) {
  const auto point = [this, target](const QPointF& local) {
    const QPoint in_window = static_cast<QWidget*>(target)->mapTo(this, local.toPoint());
    const double scale = scale_factor();
    return std::pair<int, int>(logical(in_window.x() * scale), logical(in_window.y() * scale));
  };
  const auto paths = [](const QMimeData* mime) {
    std::vector<std::string> out;
    if (mime)
      for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) out.push_back(url.toLocalFile().toStdString());
    return out;
  };
  WindowEvent out{WindowEventKind::kFileDragLeave};
  if (event->type() == QEvent::DragLeave) {
    if (!file_drag_active_) return false;
    file_drag_active_ = false;
  } else {
    auto* drop = static_cast<QDropEvent*>(event);
    std::tie(out.x, out.y) = point(drop->position());
    if (event->type() == QEvent::DragEnter) {
      out.paths = paths(drop->mimeData());
      if (out.paths.empty()) return false;  // not a file drag
      // The same drag reaching a child widget after the view is already known.
      out.kind = file_drag_active_ ? WindowEventKind::kFileDragOver : WindowEventKind::kFileDragEnter;
      file_drag_active_ = true;
    } else if (!file_drag_active_) {
      return false;
    } else if (event->type() == QEvent::DragMove) {
      out.kind = WindowEventKind::kFileDragOver;
    } else {
      out.kind = WindowEventKind::kFileDrop;
      out.paths = paths(drop->mimeData());
      file_drag_active_ = false;
    }
  }
  report(out);
  // Let the page see the drag too, then take it, so that moves and the drop keep arriving.
  forwarding_drag_ = true;
  const bool handled = QCoreApplication::sendEvent(target, event);
  forwarding_drag_ = false;
  if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
    static_cast<QDropEvent*>(event)->acceptProposedAction();
  } else if (event->type() == QEvent::Drop && !event->isAccepted()) {
    // The files were handed on: the source hears they landed, as a copy, so it never deletes them.
    auto* drop = static_cast<QDropEvent*>(event);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
  }
  return handled || event->type() != QEvent::DragLeave;
}

// A drag that entered ends with a leave when the window goes away before a drop.
void ShellWindow::end_file_drag() {
  if (!file_drag_active_) return;
  file_drag_active_ = false;
  report(WindowEvent{WindowEventKind::kFileDragLeave});
}

void ShellWindow::hideEvent(QHideEvent* event) {
  end_file_drag();
  QWidget::hideEvent(event);
}

void ShellWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  apply_x11_hints();
}

bool ShellWindow::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  // Once the window manager has taken the window (it reparents it into its frame, then maps it), the
  // hints must reach it as client messages: what it read from the property before may be stale.
  if (type == "xcb_generic_event_t") {
    const auto kind = static_cast<const xcb_generic_event_t*>(message)->response_type & ~0x80;
    if (kind == XCB_REPARENT_NOTIFY || kind == XCB_MAP_NOTIFY) QTimer::singleShot(0, this, [this] { apply_x11_hints(); });
  }
  return QWidget::nativeEvent(type, message, result);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (destroying_) return;
  WindowEvent request{WindowEventKind::kCloseRequested};
  report(request);
  if (!request.close_prevented) destroy_window();
}

void ShellWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  const QPoint p = outer_position_physical();
  WindowEvent moved{WindowEventKind::kMoved};
  moved.x = p.x();
  moved.y = p.y();
  report(moved);
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->resize(size());
  const QSize s = inner_size_physical();
  WindowEvent resized{WindowEventKind::kResized};
  resized.width = s.width();
  resized.height = s.height();
  report(resized);
}

void ShellWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    WindowEvent focused{WindowEventKind::kFocused};
    focused.focused = isActiveWindow();
    report(focused);
  } else if (event->type() == QEvent::WindowStateChange) {
    // On X11 a minimise or a restore changes the window's state, not its size; the handlers learn of it as
    // a resize and ask whether the window is minimised now.
    const bool was_minimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (was_minimised == isMinimized()) return;
    const QSize s = inner_size_physical();
    WindowEvent resized{WindowEventKind::kResized};
    resized.width = s.width();
    resized.height = s.height();
    report(resized);
  }
}

}  // namespace pawvella
