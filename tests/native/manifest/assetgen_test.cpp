// The asset generator end to end: a fixture folder embedded by the build, read back through the store.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sstream>
#include <unistd.h>

#include "manifest/asset_resolver.h"

namespace pawvella {

const AssetTable& assetgen_fixture_assets();

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string hash_source(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  char b64[64];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

fs::path fixture_dir() { return fs::path(std::getenv("PAWVELLA_SOURCE_DIR")) / "tests/fixtures/assetgen"; }
fs::path tool() { return fs::path(std::getenv("PAWVELLA_BINARY_DIR")) / "pawvella-assetgen"; }

TEST(AssetGenerator, StoresEveryFileByteForByteUnderItsSortedPath) {
  const AssetStore store(assetgen_fixture_assets());
  std::vector<std::string> paths;
  for (const AssetEntry& e : store.entries()) paths.emplace_back(e.path);
  const std::vector<std::string> expected = {"/.gitattributes", "/blob",         "/deep/x/y.css", "/dot.png",
                                             "/page.html",      "/src/crlf.js", "/src/lf.js"};
  EXPECT_EQ(paths, expected);
  for (const std::string& path : expected) EXPECT_EQ(store.get(path), read(fixture_dir() / path.substr(1))) << path;
  EXPECT_NE(store.get("/src/crlf.js")->find("\r\n"), std::string::npos) << "CR LF is kept in the stored bytes";
}

TEST(AssetGenerator, HashesScriptsWithCrLfReadAsLfAndSortsThem) {
  const AssetStore store(assetgen_fixture_assets());
  std::vector<std::string> expected = {hash_source("export const a = 1;\nexport const b = 2;\n"),
                                       hash_source("export const c = 3;\n")};
  std::sort(expected.begin(), expected.end());
  const auto hashes = store.script_hashes();
  EXPECT_EQ(std::vector<std::string>(hashes.begin(), hashes.end()), expected);
  for (std::string_view h : hashes) EXPECT_EQ(h.size(), 53u);
  // The page's own list follows: its two inline scripts, not the one with a src.
  auto page = store.page_hashes("/page.html");
  ASSERT_EQ(page.size(), 4u);
  EXPECT_EQ(std::string(page[2]), hash_source("window.inlineOne = 1;"));
  EXPECT_EQ(std::string(page[3]), hash_source("window.inlineTwo = 2;"));
  EXPECT_EQ(store.page_hashes("/src/lf.js").size(), 2u);
}

class AssetGeneratorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("assetgen-test-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
  }
  void TearDown() override { fs::remove_all(dir_); }
  int run(const std::string& args) {
    const int status = std::system((tool().string() + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path dir_;
};

TEST_F(AssetGeneratorRun, RewritesItsOutputOnlyWhenTheFolderChanged) {
  std::ofstream(dir_ / "in/a.js") << "let a;";
  const std::string args = "--input " + (dir_ / "in").string() + " --output " + (dir_ / "out.cpp").string() + " --symbol t";
  ASSERT_EQ(run(args), 0);
  const std::string first = read(dir_ / "out.cpp");
  EXPECT_NE(first.find("const AssetTable& t()"), std::string::npos);
  const auto stamp = fs::last_write_time(dir_ / "out.cpp");
  fs::last_write_time(dir_ / "out.cpp", stamp - std::chrono::hours(1));
  ASSERT_EQ(run(args), 0);
  EXPECT_EQ(fs::last_write_time(dir_ / "out.cpp"), stamp - std::chrono::hours(1)) << "unchanged output is left alone";
  fs::remove(dir_ / "in/a.js");
  ASSERT_EQ(run(args), 0);
  EXPECT_NE(read(dir_ / "out.cpp"), first) << "a removed file changes the output";
  EXPECT_EQ(read(dir_ / "out.cpp").find("a.js"), std::string::npos);
}

TEST_F(AssetGeneratorRun, LaterFoldersOverrideEarlierOnesPathByPath) {
  fs::create_directories(dir_ / "over/sub");
  std::ofstream(dir_ / "in/page.html") << "base page";
  std::ofstream(dir_ / "in/only-base.js") << "let base;";
  std::ofstream(dir_ / "over/page.html") << "fixture page";
  std::ofstream(dir_ / "over/sub/only-over.js") << "let over;";
  const auto generate = [&](const std::string& first, const std::string& second) {
    const std::string args = "--input " + (dir_ / first).string() + " --input " + (dir_ / second).string() +
                             " --output " + (dir_ / "out.cpp").string() + " --symbol t --quality 0";
    EXPECT_EQ(run(args), 0);
    return read(dir_ / "out.cpp");
  };
  const std::string over_wins = generate("in", "over");
  for (const char* path : {"\"/page.html\"", "\"/only-base.js\"", "\"/sub/only-over.js\""})
    EXPECT_NE(over_wins.find(path), std::string::npos) << path;
  const auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(over_wins, "\"/page.html\""), count(generate("over", "over"), "\"/page.html\"")) << "one entry per path";
  EXPECT_NE(generate("over", "in"), over_wins) << "the order of the folders decides which copy is kept";
}

TEST_F(AssetGeneratorRun, FailsClearlyAndKeepsTheOldOutput) {
  std::ofstream(dir_ / "out.cpp") << "old";
  std::ofstream(dir_ / "in/a.js") << "x";
  const std::string in = " --input " + (dir_ / "in").string();
  EXPECT_EQ(run(in), 2) << "missing arguments";
  EXPECT_EQ(run("--bogus x --output y --symbol z"), 2);
  EXPECT_EQ(run(in + " --output /proc/pawvella-out.cpp --symbol s"), 1) << "an output that cannot be written";
  if (::geteuid() != 0) {  // root reads any file
    fs::permissions(dir_ / "in/a.js", fs::perms::none);
    EXPECT_EQ(run(in + " --output " + (dir_ / "out.cpp").string() + " --symbol s"), 1);
    EXPECT_EQ(read(dir_ / "out.cpp"), "old");
  }
}

}  // namespace
}  // namespace pawvella
