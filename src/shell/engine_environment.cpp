#include "shell/engine_environment.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <algorithm>

#include "util/log.h"
#include "webview_cache/browser_args.h"

namespace pawvella {

FilteredEngineFlags drop_remote_debugging_flags(std::string_view flags) {
  FilteredEngineFlags out;
  size_t at = 0;
  while (at < flags.size()) {
    const size_t begin = flags.find_first_not_of(" \t\n", at);
    if (begin == std::string_view::npos) break;
    const size_t end = std::min(flags.find_first_of(" \t\n", begin), flags.size());
    const std::string_view token = flags.substr(begin, end - begin);
    at = end;
    std::string_view name = token.substr(0, token.find('='));
    while (name.starts_with('-')) name.remove_prefix(1);
    if (token.starts_with('-') && (name == "remote-debugging-port" || name == "remote-debugging-pipe")) {
      out.dropped.emplace_back(token);
      continue;
    }
    if (!out.kept.empty()) out.kept += ' ';
    out.kept += token;
  }
  return out;
}

void prepare_engine_environment(const Environment& env) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Remote debugging would hand every page, and through them every command, to any local process;
  // Chromium also takes it as a switch in the engine's flags.
  FilteredEngineFlags filtered = drop_remote_debugging_flags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString());
  for (const std::string& dropped : filtered.dropped)
    log_line("dropped " + dropped.substr(0, dropped.find('=')) + " from QTWEBENGINE_CHROMIUM_FLAGS: no remote debugging");
  // Software GL only on machines without a GPU: let WebGL run anyway.
  QByteArray flags = QByteArray::fromStdString(filtered.kept);
  // Every web view runs with the app's fixed browser arguments.
  flags.append(flags.isEmpty() ? "" : " ").append(kWebviewBrowserArgs.data(), static_cast<qsizetype>(kWebviewBrowserArgs.size()));
  if (!flags.contains("--ignore-gpu-blocklist")) flags.append(flags.isEmpty() ? "" : " ").append("--ignore-gpu-blocklist");
  flags.append(" ").append(kEngineMemoryArgs.data(), static_cast<qsizetype>(kEngineMemoryArgs.size()));
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  // Chromium refuses to start its sandbox as root (CI); users are never root.
  if (env.running_as_root) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
  // Where there is no GPU, Mesa's software rasterizer (llvmpipe) with its raster threads crashes now and
  // then in a race between the web engine's GPU thread and the main thread's window drawing; without raster
  // threads no such crash was seen. Only llvmpipe reads the variable; one the user set is kept.
  if (!qEnvironmentVariableIsSet("LP_NUM_THREADS")) qputenv("LP_NUM_THREADS", "0");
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
