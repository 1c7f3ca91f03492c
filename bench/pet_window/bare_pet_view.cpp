// A bare web view for the pet benchmark: a frameless, transparent 420 x 330 window with one
// QWebEngineView loading the URL given, on the same engine set-up as the app's views, and nothing else.
// Usage: bare_pet_view URL   (QTWEBENGINE_REMOTE_DEBUGGING=PORT lets the bench read the page)
// Lines "hide" and "show" on standard input hide and show the window, as the bench asks.
#include <QApplication>
#include <QSocketNotifier>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "webview_cache/browser_args.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_pet_view URL\n");
    return 2;
  }
  // The app's views run with these flags; the baseline must draw on the same engine path.
  std::string flags(pawvella::kWebviewBrowserArgs);
  flags += " --ignore-gpu-blocklist ";
  flags += pawvella::kEngineMemoryArgs;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
  qputenv("QT_QPA_PLATFORM", "xcb");
  // As the app: Chromium refuses its sandbox as root (CI).
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.page()->setBackgroundColor(Qt::transparent);
  view.resize(420, 330);
  view.move(24, 24);
  view.setWindowTitle("bare-pet-view");
  view.load(QUrl(QString::fromUtf8(argv[1])));
  view.show();
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&view, &input] {
    char line[64];
    const ssize_t n = read(STDIN_FILENO, line, sizeof line - 1);
    if (n <= 0) {
      input.setEnabled(false);
      return;
    }
    const std::string text(line, static_cast<size_t>(n));
    if (text.rfind("hide", 0) == 0) view.hide();
    else if (text.rfind("show", 0) == 0) view.show();
  });
  return QApplication::exec();
}
