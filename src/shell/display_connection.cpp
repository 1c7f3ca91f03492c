#include "shell/display_connection.h"

#include "shell/x11_window_hints.h"

#include <QtGlobal>
#include <atomic>
#include <xcb/xcb.h>

namespace pawvella {
namespace {

std::atomic<xcb_connection_t*> g_connection{nullptr};
std::atomic<DisplayConnectionLost> g_on_lost{nullptr};
QtMessageHandler g_previous = nullptr;

bool connection_broken() {
  xcb_connection_t* connection = g_connection.load();
  return connection && xcb_connection_has_error(connection) != 0;
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Qt's own check warns and then exits; the warning is the last moment before that end.
  if (type != QtDebugMsg && type != QtInfoMsg && connection_broken())
    if (DisplayConnectionLost on_lost = g_on_lost.load()) on_lost();
  if (g_previous) g_previous(type, context, message);
}

}  // namespace

bool watch_qt_display_connection(DisplayConnectionLost on_lost) {
  xcb_connection_t* connection = x11::qt_connection();
  if (!connection) return false;
  g_on_lost.store(on_lost);
  if (g_connection.exchange(connection) == nullptr) g_previous = qInstallMessageHandler(on_qt_message);
  return true;
}

}  // namespace pawvella
