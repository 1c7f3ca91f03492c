#include "tray/app/shelf_drag_drop.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <future>
#include <memory>

#include "file_shelf/shelf_drop.h"
#include "shell/shell_window.h"
#include "util/clock.h"
#include "util/log.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {
namespace {

constexpr const char* kShelf = "file-shelf";

std::vector<std::string> local_files(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

// Refuses a drag event: no drop cursor, and the web view never sees it.
bool refuse(QDropEvent* drag) {
  drag->setDropAction(Qt::IgnoreAction);
  drag->ignore();
  return true;
}

// Takes every drag that carries local files; other drags (text, links) go on to the page. While the
// shelf's own drag-out runs, its files are refused over the shelf and a drop there is only recorded.
class ShelfDropFilter final : public QObject {
 public:
  ShelfDropFilter(QWidget* window, std::shared_ptr<ShelfDropHandler> handler, std::atomic<bool>& drag_out_active,
                  QObject* parent)
      : QObject(parent), window_(window), handler_(std::move(handler)), drag_out_active_(drag_out_active) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        accepting_ = false;
        const std::vector<std::string> paths = local_files(drag->mimeData());
        if (paths.empty()) return false;
        if (drag_out_active_.load()) return refuse(drag);
        accepting_ = true;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        handler_->on_event({ShelfDropEvent::Kind::kEnter, paths, x_of(widget, drag->position()), y_of(widget, drag->position())});
        return true;
      }
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag_out_active_.load() && !local_files(drag->mimeData()).empty()) return refuse(drag);
        if (!accepting_) return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        handler_->on_event({ShelfDropEvent::Kind::kOver, {}, x_of(widget, drag->position()), y_of(widget, drag->position())});
        return true;
      }
      case QEvent::DragLeave:
        if (!accepting_) return false;
        accepting_ = false;
        handler_->on_event({ShelfDropEvent::Kind::kLeave, {}, 0, 0});
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const bool own = drag_out_active_.load() && !local_files(drop->mimeData()).empty();
        if (!accepting_ && !own) return false;
        accepting_ = false;
        if (own) {
          handler_->on_event({ShelfDropEvent::Kind::kDrop, {}, 0, 0});
          return refuse(drop);
        }
        handler_->on_event({ShelfDropEvent::Kind::kDrop, local_files(drop->mimeData()), x_of(widget, drop->position()),
                            y_of(widget, drop->position())});
        // Our own drag landing here is no drop: the source then sees no action taken.
        if (drop->source()) drop->ignore();
        else {
          drop->setDropAction(Qt::CopyAction);
          drop->accept();
        }
        return true;
      }
      default:
        return false;
    }
  }

 private:
  QPointF in_window(QWidget* widget, QPointF at) const {
    if (!widget || !window_) return at;
    return QPointF(widget->mapTo(window_, at.toPoint())) * window_->devicePixelRatioF();
  }
  double x_of(QWidget* widget, QPointF at) const { return in_window(widget, at).x(); }
  double y_of(QWidget* widget, QPointF at) const { return in_window(widget, at).y(); }

  QPointer<QWidget> window_;
  std::shared_ptr<ShelfDropHandler> handler_;
  std::atomic<bool>& drag_out_active_;
  bool accepting_ = false;
};

// The registrations, touched on the main thread only.
struct DropRegistry {
  uint64_t generation = 0;
  QPointer<ShelfDropFilter> filter;
  std::vector<QPointer<QWidget>> watched;
};
DropRegistry& registry() {
  static DropRegistry instance;
  return instance;
}

void watch(DropRegistry& reg, QWidget* widget) {
  if (!widget) return;
  for (const auto& known : reg.watched)
    if (known == widget) return;
  widget->setAcceptDrops(true);
  widget->installEventFilter(reg.filter);
  reg.watched.emplace_back(widget);
}

}  // namespace

QObject* make_shelf_drop_filter(QWidget* window, std::shared_ptr<ShelfDropHandler> handler,
                               std::atomic<bool>& drag_out_active, QObject* parent) {
  return new ShelfDropFilter(window, std::move(handler), drag_out_active, parent);
}

void register_shelf_drop_targets(const AppHandle& app, uint64_t generation) {
  ShellWindow* window = app.window(kShelf);
  auto ctl = app.try_state<WindowCtlState>();
  if (!window || !window->view() || !ctl) return;
  DropRegistry& reg = registry();
  if (reg.generation != generation || !reg.filter) {
    delete reg.filter.data();
    reg.watched.clear();
    reg.generation = generation;
    auto handler = std::make_shared<ShelfDropHandler>(
        ShelfDragFlags{ctl->shelf_drop_hover, ctl->shelf_drag_out, ctl->shelf_drag_out_dropped},
        [app](const std::string& event, nlohmann::ordered_json payload) { app.emit_to(kShelf, event, std::move(payload)); },
        [app](double x, double y) {
          ShellWindow* shelf = app.window(kShelf);
          if (!shelf) return shelf_drop_point(std::nullopt, std::nullopt, x, y);
          const QSize size = shelf->inner_size_physical();
          return shelf_drop_point(std::pair<double, double>{size.width(), size.height()}, shelf->devicePixelRatioF(), x, y);
        },
        SystemClock::instance());
    // Parented to the view: the filter goes with the window.
    reg.filter = new ShelfDropFilter(window, std::move(handler), ctl->shelf_drag_out, window->view());
  }
  QWebEngineView* view = window->view();
  watch(reg, view);
  watch(reg, view->focusProxy());
  for (QWidget* child : view->findChildren<QWidget*>()) watch(reg, child);
}

std::optional<std::string> start_shelf_drag_out(const AppHandle& app, const std::string& window_label,
                                                const std::vector<std::string>& requested) {
  const std::vector<std::string> paths = drag_out_paths(requested);
  if (paths.empty()) return std::string(drag_text::kNothingLeft);
  auto ctl = app.try_state<WindowCtlState>();
  if (!ctl) return std::string(drag_text::kNothingLeft);
  ctl->shelf_drag_out_dropped.store(false);
  ctl->shelf_drag_out.store(true);
  auto started = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> reply = started->get_future();
  const bool queued = app.run_on_main([app, window_label, paths, ctl, started] {
    ShellWindow* window = app.window(window_label);
    QList<QUrl> urls;
    for (const std::string& path : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
    if (!window || urls.isEmpty()) {
      log_line(std::string("shelf drag-out build failed: ") + drag_text::kNoSystemPath);
      ctl->shelf_drag_out.store(false);
      started->set_value(std::string(drag_text::kNoSystemPath));
      return;
    }
    started->set_value(std::nullopt);
    auto* drag = new QDrag(window->view() ? static_cast<QObject*>(window->view()) : window);
    auto* data = new QMimeData;
    data->setUrls(urls);
    drag->setMimeData(data);
    // Runs its own loop until the button is released or Escape is pressed.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    ctl->shelf_drag_out.store(false);
    const bool self_drop = ctl->shelf_drag_out_dropped.exchange(false);
    app.emit("file-shelf-drag-ended", drag_ended_payload(drag_out_dropped(action != Qt::IgnoreAction, self_drop), paths));
  });
  if (!queued) {
    ctl->shelf_drag_out.store(false);
    ctl->shelf_drag_out_dropped.store(false);
    return std::string(drag_text::kScheduleFailed) + "the main thread is gone";
  }
  if (reply.wait_for(kDragOutStartWait) != std::future_status::ready) {
    ctl->shelf_drag_out.store(false);
    ctl->shelf_drag_out_dropped.store(false);
    return std::string(drag_text::kStartTimeout);
  }
  std::optional<std::string> error = reply.get();
  if (error) {
    ctl->shelf_drag_out.store(false);
    ctl->shelf_drag_out_dropped.store(false);
  }
  return error;
}

}  // namespace pawvella
