// The page scheme pawvella://localhost/…: registration, the origin check and the request handler.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "manifest/asset_store.h"
#include "manifest/security_policy.h"

class QWebEngineProfile;

namespace pawvella {

inline constexpr const char* kPageScheme = "pawvella";
inline constexpr const char* kPageHost = "localhost";

// Must run before the QApplication exists.
void register_page_scheme();

// True for pawvella://localhost/… addresses, the only origin our pages have.
bool is_own_page_url(const QUrl& url);

// "pawvella://localhost/" + path.
std::string page_url(std::string_view path);

struct PageResponse {
  QByteArray body;
  QByteArray content_type;
};

// Answers one request; none fails it as not found.
using PageSource = std::function<std::optional<PageResponse>(const QUrl& url)>;

class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT

 public:
  explicit PageSchemeHandler(PageSource source, QObject* parent = nullptr);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  PageSource source_;
};

// Serves the profile's page scheme from `source`.
void install_page_scheme(QWebEngineProfile* profile, PageSource source);

// What the page source keeps of its answers, at most (the embedded pages are smaller).
inline constexpr size_t kPageCacheBytes = size_t{16} << 20;

// Serves every request from the embedded asset store; a missing asset fails the request and is logged.
// Answers are kept for the next request of the same path while they fit in `cache_bytes`.
PageSource asset_page_source(AssetStore store, const SecurityPolicy& policy, size_t cache_bytes = kPageCacheBytes);

}  // namespace pawvella
