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

}  // namespace pawvella
