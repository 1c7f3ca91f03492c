// What the page scheme's source costs per request on the thread that answers it (the UI thread): every
// file of the settings console's first render (its page, stylesheets and preloaded modules), answered
// from the embedded pages as the scheme handler answers them, decompressed each time and from kept
// answers, next to copying the same bytes once.
// Run: build/bench/page_scheme_serve_bench [rounds, default 200]
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "manifest/asset_store.h"
#include "manifest/embedded_assets.h"
#include "manifest/security_policy.h"
#include "shell/page_scheme.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace pawvella;
  const int rounds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 200;
  const AssetStore store(page_assets());
  const PageSource source = asset_page_source(store, security_policy());
  const std::string page = store.get("/settings.html").value_or("");
  std::vector<QUrl> urls{QUrl(QString::fromStdString(page_url("settings.html?app=2.0.0")))};
  const std::regex link(R"re(<link rel="(?:stylesheet|modulepreload)" href="\./([^"]+)")re");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it)
    urls.emplace_back(QString::fromStdString(page_url((*it)[1].str())));
  std::vector<std::string> bodies;
  for (const QUrl& url : urls) {
    auto answer = source(url);
    if (!answer) {
      std::fprintf(stderr, "%s is not served\n", url.toString().toUtf8().constData());
      return 1;
    }
    bodies.push_back(answer->body.toStdString());
  }
  size_t bytes = 0;
  for (const auto& b : bodies) bytes += b.size();

  const PageSource uncached = asset_page_source(store, security_policy(), 0);
  std::vector<double> served, copied, unpacked;
  size_t sink = 0;
  for (int r = 0; r < rounds; ++r) {
    auto t0 = Clock::now();
    for (const QUrl& url : urls) sink += source(url)->body.size();
    auto t1 = Clock::now();
    for (const auto& b : bodies) sink += QByteArray(b.data(), static_cast<qsizetype>(b.size())).size();
    auto t2 = Clock::now();
    for (const QUrl& url : urls) sink += uncached(url)->body.size();
    unpacked.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t2).count() / urls.size());
    served.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / urls.size());
    copied.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count() / urls.size());
  }
  std::printf("settings console first render: %zu requests, %zu bytes served (%zu rounds)\n", urls.size(), bytes, static_cast<size_t>(rounds));
  std::printf("  answered again (kept answers)  %8.1f us a request (median)\n", median(served));
  std::printf("  answered without keeping them %8.1f us a request (median)\n", median(unpacked));
  std::printf("  the same bytes copied once    %8.1f us a request (median)\n", median(copied));
  return sink == 0;
}
