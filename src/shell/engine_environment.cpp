#include "shell/engine_environment.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace pawvella {

void prepare_engine_environment(const Environment& env) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Software GL only on machines without a GPU: let WebGL run anyway.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--ignore-gpu-blocklist")) flags.append(flags.isEmpty() ? "" : " ").append("--ignore-gpu-blocklist");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  // Chromium refuses to start its sandbox as root (CI); users are never root.
  if (env.running_as_root) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Remote debugging would hand every page, and through them every command, to any local process.
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

#ifdef PAWVELLA_TEST_HOOKS
int enable_test_remote_debugging() {
  bool ok = false;
  const int port = qEnvironmentVariable("PAWVELLA_REMOTE_DEBUG_PORT").toInt(&ok);
  if (!ok || port <= 0 || port > 65535) return 0;
  qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(port));
  return port;
}
#endif

}  // namespace pawvella
