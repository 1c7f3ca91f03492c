// Test helper: another X client for the shelf's drags. A press in its window drags the files named on
// the command line (file URLs) and prints "drag-ended <action>"; files dropped on it are printed as
// "received <url> ...". Usage: file_drag_window WxH+X+Y [path...]
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DragWindow final : public QWidget {
 public:
  explicit DragWindow(QStringList paths) : paths_(std::move(paths)) {
    setWindowTitle(QStringLiteral("pawvella-file-drag"));
    setAcceptDrops(true);
    setStyleSheet(QStringLiteral("background: #6aa0c9"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || paths_.isEmpty()) return;
    QList<QUrl> urls;
    for (const QString& path : paths_) urls.push_back(QUrl::fromLocalFile(path));
    auto* data = new QMimeData;
    data->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("drag-ended %d\n", static_cast<int>(action));
    std::fflush(stdout);
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    QStringList urls;
    for (const QUrl& url : event->mimeData()->urls()) urls.push_back(url.toString(QUrl::FullyEncoded));
    event->setDropAction(Qt::CopyAction);
    event->accept();
    std::printf("received %s\n", urls.join(QLatin1Char(' ')).toUtf8().constData());
    std::fflush(stdout);
  }

 private:
  QStringList paths_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  DragWindow window(args.mid(2));
  int w = 200, h = 200, x = 0, y = 0;
  if (args.size() > 1) std::sscanf(args[1].toUtf8().constData(), "%dx%d+%d+%d", &w, &h, &x, &y);
  window.setGeometry(x, y, w, h);
  window.show();
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}
