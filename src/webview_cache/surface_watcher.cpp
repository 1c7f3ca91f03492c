/*
 * Turns Qt screen signals, logind D-Bus signals and compositor changes into calls of one callback,
 * `signal_`. The constructor wires the sources in turn and nothing polls afterwards. A missing
 * system bus, login session or compositor watch is logged and costs just the signals that depend
 * on it, so construction goes on without them. The slots filter what logind sends, since its
 * signals also fire when nothing needs recovering.
 */
#include "webview_cache/surface_watcher.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <unistd.h>

#include "platform/linux/compositor_watch_linux.h"
#include "util/log.h"

namespace pawvella {
namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

SurfaceWatcher::SurfaceWatcher(std::function<void(SurfaceSignal)> signal, const std::string& display, QObject* parent)
    : QObject(parent), signal_(std::move(signal)) {
  setObjectName(QStringLiteral("PawvellaSurfaceWatcher"));
  auto* app = qGuiApp;
  const auto display_change = [this] { signal_(SurfaceSignal::kDisplayChange); };
  // A screen plugged in later needs its own connections, so it is watched before the change is
  // reported.
  connect(app, &QGuiApplication::screenAdded, this, [this, display_change](QScreen* screen) {
    watch_screen(screen);
    display_change();
  });
  connect(app, &QGuiApplication::screenRemoved, this, display_change);
  connect(app, &QGuiApplication::primaryScreenChanged, this, display_change);
  // Screens present at start raise no screenAdded, so they are connected here.
  for (QScreen* screen : QGuiApplication::screens()) watch_screen(screen);
  watch_logind();
  watch_compositor(display);
}

// Defined here, where CompositorWatch has to be complete for the unique_ptr to delete it.
SurfaceWatcher::~SurfaceWatcher() = default;

// Connections end with the screen or the watcher, whichever goes first, so a removed screen needs
// no disconnect.
void SurfaceWatcher::watch_screen(QScreen* screen) {
  const auto display_change = [this] { signal_(SurfaceSignal::kDisplayChange); };
  connect(screen, &QScreen::geometryChanged, this, display_change);
  connect(screen, &QScreen::availableGeometryChanged, this, display_change);
  connect(screen, &QScreen::logicalDotsPerInchChanged, this, display_change);
}

void SurfaceWatcher::watch_logind() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    log_line("no system bus: resume and unlock do not recover the transparent surfaces");
    return;
  }
  // Subscribed before the session lookup, so resume is still noticed when that lookup fails.
  bus.connect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(on_prepare_for_sleep(bool)));
  QDBusInterface manager(kLogin1, kLogin1Path, kManager, bus);
  const QDBusReply<QDBusObjectPath> session = manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(::getpid()));
  if (!session.isValid()) {
    log_line("no login session found: unlock does not recover the transparent surfaces");
    return;
  }
  const QString path = session.value().path();
  bus.connect(kLogin1, path, kSession, QStringLiteral("Unlock"), this, SLOT(on_session_unlock()));
  bus.connect(kLogin1, path, kProperties, QStringLiteral("PropertiesChanged"), this,
              SLOT(on_session_properties(QString, QVariantMap, QStringList)));
}

void SurfaceWatcher::watch_compositor(const std::string& display) {
  compositor_ = CompositorWatch::open(display);
  if (!compositor_) {
    log_line("the compositor selection cannot be watched: a compositor that starts or stops recovers no surface");
    return;
  }
  compositor_notifier_ = new QSocketNotifier(compositor_->fd(), QSocketNotifier::Read, this);
  connect(compositor_notifier_, &QSocketNotifier::activated, this, [this] {
    if (compositor_->take_owner_changes()) signal_(SurfaceSignal::kCompositionChanged);
  });
  // The answer is dropped: changes found this early raise no signal.
  compositor_->take_owner_changes();
}

// logind sends true before the sleep and false after it; the surfaces need the second.
void SurfaceWatcher::on_prepare_for_sleep(bool starting) {
  if (!starting) signal_(SurfaceSignal::kPowerResume);
}

void SurfaceWatcher::on_session_unlock() { signal_(SurfaceSignal::kSessionUnlock); }

// The path reports changes of other interfaces too. When `Active` is not among the changed values,
// value() gives an invalid QVariant and toBool() false, so a session that turns active signals and
// one that turns inactive does not.
void SurfaceWatcher::on_session_properties(const QString& interface, const QVariantMap& changed, const QStringList&) {
  if (interface == kSession && changed.value(QStringLiteral("Active")).toBool()) signal_(SurfaceSignal::kSessionConnect);
}

}  // namespace pawvella
