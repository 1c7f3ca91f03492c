// The asset store and the page-scheme resolver over a small table compressed in the test.
#include "manifest/asset_resolver.h"

#include <QUrl>

#include <algorithm>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <map>

#include "shell/page_scheme.h"

namespace pawvella {
namespace {

std::string compress(const std::string& bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table like the generated one, built from (path, bytes) pairs; "raw" entries are stored as given.
class TestAssets {
 public:
  TestAssets(std::map<std::string, std::string> files, std::map<std::string, std::string> raw = {},
             std::vector<std::string> hashes = {}) : hashes_text_(std::move(hashes)) {
    for (auto& [path, bytes] : files) stored_[path] = compress(bytes);
    for (auto& [path, bytes] : raw) stored_[path] = bytes;
    for (const auto& [path, data] : stored_)
      entries_.push_back({path, reinterpret_cast<const unsigned char*>(data.data()), data.size()});
    for (const std::string& h : hashes_text_) hashes_.push_back(h);
    table_ = {entries_.data(), entries_.size(), hashes_.data(), hashes_.size(), nullptr, 0};
  }
  AssetStore store() const { return AssetStore(table_); }

 private:
  std::map<std::string, std::string> stored_;
  std::vector<AssetEntry> entries_;
  std::vector<std::string> hashes_text_;
  std::vector<std::string_view> hashes_;
  AssetTable table_{};
};

const std::string kBig(100'000, 'x');  // several 4096-byte work buffers

const TestAssets& assets() {
  static const TestAssets a(
      {{"/desktop.html", "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>帕维</body></html>"},
       {"/settings.html", "<html><head></head></html>"},
       {"/src/desktop.js", "export {};"},
       {"/src/styles/main.css", "body{}"},
       {"/src/assets/a b.png", "\x89PNG\r\n\x1a\nrest"},
       {"/src/assets/favicon.svg", "<svg/>"},
       {"/blob", "GIF89a...."},
       {"/data.bin", std::string("\0\1\2", 3)},
       {"/big.js", kBig},
       {"/bad-utf8.html", "<head></head>\xff\xfe ok"}},
      {{"/broken.html", "not a brotli stream"}}, {"'sha256-one'", "'sha256-two'"});
  return a;
}

AssetResponse resolve(std::string_view url) {
  return resolve_asset_request(assets().store(), security_policy(), url, kPageOrigin);
}

TEST(AssetStore, GetsExactPathsOnly) {
  const AssetStore store = assets().store();
  EXPECT_EQ(store.get("/src/desktop.js"), "export {};");
  EXPECT_EQ(store.get("/big.js"), kBig);
  EXPECT_EQ(store.get("/Desktop.html"), std::nullopt);
  EXPECT_EQ(store.get("src/desktop.js"), std::nullopt);
  EXPECT_EQ(store.get("/broken.html"), std::nullopt) << "a stream that does not decompress counts as missing";
  EXPECT_EQ(store.page_hashes("/desktop.html"), (std::vector<std::string_view>{"'sha256-one'", "'sha256-two'"}));
  EXPECT_EQ(store.entries().size(), 11u);
}

// The page source keeps its answers by path: a query or an earlier answer never changes which file a
// request gets, a file larger than what is left of the bound is still served, and failures stay failures.
TEST(PageSource, KeepsAnswersByPathOnly) {
  for (const size_t bound : {kPageCacheBytes, size_t{64}, size_t{0}}) {
    const PageSource source = asset_page_source(assets().store(), security_policy(), bound);
    const auto body = [&](const char* address) {
      const auto answer = source(QUrl(QString::fromLatin1(address)));
      return answer ? answer->body.toStdString() : std::string("(failed)");
    };
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("bound " + std::to_string(bound) + ", round " + std::to_string(round));
      EXPECT_EQ(body("pawvella://localhost/src/desktop.js?v=1"), "export {};");
      EXPECT_EQ(body("pawvella://localhost/src/desktop.js?v=2#x"), "export {};");
      EXPECT_EQ(body("pawvella://localhost/src/styles/main.css"), "body{}");
      EXPECT_EQ(body("pawvella://localhost/big.js"), kBig);
      EXPECT_NE(body("pawvella://localhost/settings.html?sheet=skins").find("Content-Security-Policy"), std::string::npos);
      EXPECT_EQ(body("pawvella://localhost/broken.html"), "(failed)");
    }
  }
}

TEST(AssetResolver, FindsPathsThroughItsFallBacks) {
  struct Row {
    const char* name;
    const char* url;
    const char* key;
  };
  const Row rows[] = {
      {"a module", "pawvella://localhost/src/desktop.js", "/src/desktop.js"},
      {"version query", "pawvella://localhost/src/desktop.js?v=171", "/src/desktop.js"},
      {"fragment", "pawvella://localhost/src/desktop.js#part?x", "/src/desktop.js"},
      {".html fall-back", "pawvella://localhost/settings", "/settings.html"},
      {"one trailing slash", "pawvella://localhost/src/styles/main.css/", "/src/styles/main.css"},
      {"%2F for /", "pawvella://localhost/src%2Fstyles%2Fmain.css", "/src/styles/main.css"},
      {"%20 in a name", "pawvella://localhost/src/assets/a%20b.png", "/src/assets/a b.png"},
      {"a bare path", "/src/desktop.js", "/src/desktop.js"},
      {"a broken stream falls through", "pawvella://localhost/broken", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AssetResponse r = resolve(row.url);
    EXPECT_EQ(r.key, row.key);
    EXPECT_EQ(r.status, *row.key ? 200 : 500);
    EXPECT_EQ(r.allow_origin, "pawvella://localhost");
  }
}

TEST(AssetResolver, AnswersMissingAssetsWithStatus500AndThePath) {
  struct Row {
    const char* name;
    const char* url;
    const char* body;
  };
  const Row rows[] = {
      {"root", "pawvella://localhost/", "asset not found: index.html"},
      {"empty", "pawvella://localhost", "asset not found: index.html"},
      {"case differs", "pawvella://localhost/Desktop.html", "asset not found: Desktop.html"},
      {"two trailing slashes", "pawvella://localhost/src/desktop.js//", "asset not found: src/desktop.js/"},
      {"decoded dots stay a name", "pawvella://localhost/%2e%2e/etc/passwd", "asset not found: ../etc/passwd"},
      {"invalid UTF-8 after decoding", "pawvella://localhost/%ff", "asset not found: \xEF\xBF\xBD"},
      {"a broken stream", "pawvella://localhost/broken.html", "asset not found: broken.html"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::pair<ResolverLog, std::string>> lines;
    const AssetResponse r = resolve_asset_request(assets().store(), security_policy(), row.url, kPageOrigin,
                                                  [&](ResolverLog level, std::string_view text) {
                                                    lines.emplace_back(level, std::string(text));
                                                  });
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, row.body);
    EXPECT_EQ(r.content_type, "text/plain");
    EXPECT_FALSE(r.policy.has_value());
    ASSERT_EQ(lines.size(), 5u) << "four fall-backs at debug level, then the failure";
    EXPECT_EQ(lines.back(), std::make_pair(ResolverLog::kError, std::string(row.body)));
  }
}

TEST(AssetResolver, TypesByNameThenByFirstBytes) {
  struct Row {
    const char* url;
    const char* type;
  };
  const Row rows[] = {
      {"/settings.html", "text/html"},          {"/src/desktop.js", "text/javascript"},
      {"/src/styles/main.css", "text/css"},     {"/src/assets/a%20b.png", "image/png"},
      {"/src/assets/favicon.svg", "image/svg+xml"}, {"/blob", "image/gif"},
      {"/data.bin", "application/octet-stream"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(resolve(row.url).content_type, row.type);
  }
}

TEST(AssetResolver, PagesCarryTheirPolicyAndOtherFilesNone) {
  const AssetResponse page = resolve("pawvella://localhost/desktop.html?v=3");
  ASSERT_TRUE(page.policy.has_value());
  EXPECT_EQ(*page.policy, served_policy(security_policy().text, security_policy().style_exemption,
                                        assets().store().page_hashes("/desktop.html")));
  EXPECT_NE(page.policy->find("script-src 'self' pawvella: 'sha256-one' 'sha256-two'"), std::string::npos);
  EXPECT_NE(page.policy->find("style-src 'self' 'unsafe-inline' pawvella:;"), std::string::npos);
  EXPECT_EQ(page.body.rfind("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\"", 0), 0u);
  EXPECT_NE(page.body.find("帕维"), std::string::npos);
  EXPECT_EQ(resolve("/bad-utf8.html").body.substr(resolve("/bad-utf8.html").body.find("</head>")),
            "</head>\xEF\xBF\xBD\xEF\xBF\xBD ok");
  for (const char* url : {"/src/desktop.js", "/src/styles/main.css", "/src/assets/favicon.svg"}) {
    const AssetResponse other = resolve(url);
    EXPECT_FALSE(other.policy.has_value()) << url;
    EXPECT_EQ(other.body, *assets().store().get(other.key)) << url << " is served unchanged";
  }
}

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRest) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {{"a%2Fb", "a/b"},       {"%e5%b8%95", "帕"}, {"100%", "100%"},
                      {"%zz%4", "%zz%4"},      {"%C3%28", "\xEF\xBF\xBD("}, {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}};
  for (const Row& row : rows) EXPECT_EQ(percent_decode(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace pawvella
