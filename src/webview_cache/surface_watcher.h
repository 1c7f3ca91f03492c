// The surface watcher: a main-thread object that turns screen, sleep, unlock and compositor changes
// into deep surface recoveries.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "webview_cache/surface_recovery.h"

class QSocketNotifier;
class QScreen;

namespace pawvella {

class CompositorWatch;

class SurfaceWatcher final : public QObject {
  Q_OBJECT

 public:
  // `signal` receives each change; `display` is the X display to watch the compositor selection on.
  SurfaceWatcher(std::function<void(SurfaceSignal)> signal, const std::string& display, QObject* parent);
  ~SurfaceWatcher() override;

 private Q_SLOTS:
  void on_prepare_for_sleep(bool starting);
  void on_session_unlock();
  void on_session_properties(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

 private:
  void watch_screen(QScreen* screen);
  void watch_logind();
  void watch_compositor(const std::string& display);

  std::function<void(SurfaceSignal)> signal_;
  std::unique_ptr<CompositorWatch> compositor_;
  QSocketNotifier* compositor_notifier_ = nullptr;
};

}  // namespace pawvella
