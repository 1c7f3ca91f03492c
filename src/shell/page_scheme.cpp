#include "shell/page_scheme.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#ifdef PAWVELLA_TEST_HOOKS
#include <filesystem>
#include <fstream>
#include <iterator>
#endif

namespace pawvella {

void register_page_scheme() {
  QWebEngineUrlScheme scheme(kPageScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so pages get a secure context; CORS-enabled so ES module imports work.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool is_own_page_url(const QUrl& url) {
  return url.scheme() == QLatin1String(kPageScheme) && url.host() == QLatin1String(kPageHost) && url.port() == -1 &&
         url.userInfo().isEmpty();
}

std::string page_url(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(kPageScheme) + "://" + kPageHost + "/" + std::string(path);
}

PageSchemeHandler::PageSchemeHandler(PageSource source, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)) {}

void PageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (!is_own_page_url(url) || !source_) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  std::optional<PageResponse> response = source_(url);
  if (!response) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(response->body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(response->content_type, buffer);
}

void install_page_scheme(QWebEngineProfile* profile, PageSource source) {
  if (const QWebEngineUrlSchemeHandler* old = profile->urlSchemeHandler(kPageScheme)) {
    profile->removeUrlSchemeHandler(const_cast<QWebEngineUrlSchemeHandler*>(old));
  }
  profile->installUrlSchemeHandler(kPageScheme, new PageSchemeHandler(std::move(source), profile));
}

#ifdef PAWVELLA_TEST_HOOKS
namespace {

QByteArray content_type_for(const std::filesystem::path& path) {
  const std::string ext = path.extension().string();
  if (ext == ".html") return "text/html";
  if (ext == ".js" || ext == ".mjs") return "text/javascript";
  if (ext == ".css") return "text/css";
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace

PageSource directory_page_source(std::string root) {
  return [base = std::filesystem::weakly_canonical(root)](const QUrl& url) -> std::optional<PageResponse> {
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    std::error_code error;
    const auto file = std::filesystem::weakly_canonical(base / std::filesystem::path(path).relative_path(), error);
    if (error) return std::nullopt;
    const auto [root_end, file_it] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    if (root_end != base.end() || !std::filesystem::is_regular_file(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    QByteArray body;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) body.append(*it);
    return PageResponse{body, content_type_for(file)};
  };
}
#endif

}  // namespace pawvella
