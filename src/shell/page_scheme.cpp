#include "shell/page_scheme.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "manifest/asset_resolver.h"
#include "util/log.h"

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

PageSource asset_page_source(AssetStore store, const SecurityPolicy& policy, size_t cache_bytes) {
  // Decompressing an asset costs far more than handing it over again, and every window asks for the
  // same files: answers are kept by path (the query never changes them) up to `cache_bytes` in all.
  struct Cache {
    std::mutex mutex;
    std::unordered_map<std::string, PageResponse> answers;
    size_t bytes = 0;
  };
  auto cache = std::make_shared<Cache>();
  return [store, &policy, cache, cache_bytes](const QUrl& url) -> std::optional<PageResponse> {
    const std::string address = url.toString(QUrl::FullyEncoded).toStdString();
    const std::string key = address.substr(0, address.find_first_of("?#"));
    {
      std::lock_guard lock(cache->mutex);
      if (auto it = cache->answers.find(key); it != cache->answers.end()) return it->second;
    }
    AssetResponse response = resolve_asset_request(store, policy, address, kPageOrigin,
                                                   [](ResolverLog level, std::string_view text) {
                                                     if (level == ResolverLog::kError) log_line(text);
                                                   });
    // Our scheme cannot send a status: a failed job is what the page sees for the 500.
    if (response.status != 200) return std::nullopt;
    QByteArray type = QByteArray::fromStdString(response.content_type);
    // The policy comes first in <head>, which can push a page's own <meta charset> out of reach.
    if (response.policy) type += "; charset=utf-8";
    PageResponse answer{QByteArray::fromStdString(response.body), type};
    std::lock_guard lock(cache->mutex);
    if (cache->bytes + static_cast<size_t>(answer.body.size()) <= cache_bytes) {
      cache->bytes += static_cast<size_t>(answer.body.size());
      cache->answers.emplace(key, answer);
    }
    return answer;
  };
}

}  // namespace pawvella
