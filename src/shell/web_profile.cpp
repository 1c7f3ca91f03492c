/*
 * Builds the web engine profile, owned by the given parent, gives storage and cache separate
 * directories, and sets the defaults that its pages inherit.
 */
#include "shell/web_profile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace pawvella {

QWebEngineProfile* create_web_profile(const std::filesystem::path& data_dir, const std::filesystem::path& cache_dir,
                                      QObject* parent) {
  // The name makes the profile a disk-based one; a profile built without a name is off the record
  // and keeps no local storage.
  auto* profile = new QWebEngineProfile(QString::fromLatin1(kWebProfileName), parent);
  profile->setPersistentStoragePath(QString::fromStdString((data_dir / "webview").string()));
  profile->setCachePath(QString::fromStdString((cache_dir / "webview").string()));
  profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
  // Cookies stay in memory and end with the process, unlike local storage.
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  QWebEngineSettings* settings = profile->settings();
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  settings->setAttribute(QWebEngineSettings::WebGLEnabled, true);
  settings->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  // Sound and video may start before the user has clicked anything.
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  return profile;
}

}  // namespace pawvella
