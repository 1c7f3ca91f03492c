// The link allow list, what reaches the opener, and the real launcher's hand-over rules.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/fake/fake_folder_opener.h"
#include "platform/fake/fake_process_launcher.h"
#include "platform/linux/process_launcher_linux.h"
#include "support/temp_dir.h"
#include "system/link_opener.h"

namespace pawvella {
namespace {

using Kind = LaunchOutcome::Kind;

TEST(LinkAllowList, AcceptsOnlyWebStoreAndSettingsLinks) {
  struct Row {
    const char* link;
    std::optional<LinkKind> kind;
  } rows[] = {
      {"ms-settings:startupapps", LinkKind::kSettings},
      {"ms-settings:appsfeatures", LinkKind::kSettings},
      {"ms-settings:a/b_c-d", LinkKind::kSettings},
      {"https://host/x", LinkKind::kWeb},
      {"http://a.example/x?y=1#z", LinkKind::kWeb},
      {"HTTPS://A.example/", LinkKind::kWeb},
      {"http://127.0.0.1:8080/", LinkKind::kWeb},
      {"http://[::1]/", LinkKind::kWeb},
      {"https://user@例子.测试/路径", LinkKind::kWeb},
      {"ms-windows-store://pdp/?productid=9NBLGGH4NNS1", LinkKind::kStore},
      {"ms-settings:", std::nullopt},
      {"ms-settings:a?b", std::nullopt},
      {"ms-settings:a.b", std::nullopt},
      {"MS-SETTINGS:startupapps", std::nullopt},
      {"https://a b", std::nullopt},
      {"https://a/\"b", std::nullopt},
      {"https://a/'b", std::nullopt},
      {"https://a/x?q=<b>", std::nullopt},
      {"https://a/\\b", std::nullopt},
      {"https://a/`b`", std::nullopt},
      {"https://a/\x01", std::nullopt},
      {"https://a/\x7f", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,x", std::nullopt},
      {"ftp://a.example/", std::nullopt},
      {"https://", std::nullopt},
      {"https:///", std::nullopt},
      {"http://:80/", std::nullopt},
      {"http://1.2.3.256/", std::nullopt},
      {"http://[::g]/", std::nullopt},
      {"http://a.example:99999/", std::nullopt},
      {"/relative/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(classify_system_link(row.link), row.kind) << row.link;
}

class LinkOpenerTest : public ::testing::Test {
 protected:
  FakeProcessLauncher launcher_;
  FakeFolderOpener folders_;
  testing::TempDir dir_{"pawvella-links"};
  LinkOpeners openers() { return LinkOpeners{launcher_, folders_, dir_.path() / "config" / "autostart"}; }
};

TEST_F(LinkOpenerTest, HandsTheTrimmedLinkToXdgOpenAsOneArgument) {
  launcher_.script("xdg-open", {Kind::kExited, 0});
  EXPECT_EQ(open_system_link(" https://a.example/x?y=1 \n", openers()), std::nullopt);
  const auto calls = launcher_.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, "xdg-open");
  EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"https://a.example/x?y=1"});
  EXPECT_EQ(calls[0].wait, std::chrono::milliseconds(1500));
}

TEST_F(LinkOpenerTest, FallsBackToTheBrowserOnlyForLowerCaseWebLinks) {
  launcher_.script("xdg-open", {Kind::kExited, 3});
  launcher_.script("x-www-browser", {Kind::kRunning, 0});
  EXPECT_EQ(open_system_link("https://a.example/", openers()), std::nullopt);
  EXPECT_EQ(launcher_.calls().back().program, "x-www-browser");
  EXPECT_EQ(launcher_.calls().back().arguments, std::vector<std::string>{"https://a.example/"});

  launcher_.script("x-www-browser", {Kind::kNotStarted, ENOENT});
  EXPECT_EQ(open_system_link("http://a.example/", openers()), "未找到可用浏览器打开链接（错误码：3）");
  const size_t before = launcher_.calls().size();
  EXPECT_EQ(open_system_link("HTTPS://A.example/", openers()), "打开系统链接失败（错误码：3）");
  EXPECT_EQ(launcher_.calls().size(), before + 1) << "no browser fallback for a capitalised scheme";
}

TEST_F(LinkOpenerTest, RefusesBeforeStartingAnythingAndMapsSettingsLinks) {
  for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "https://a b", "   "})
    EXPECT_EQ(open_system_link(link, openers()), kLinkRefusedText) << link;
  EXPECT_TRUE(launcher_.calls().empty());

  EXPECT_EQ(open_system_link("ms-settings:startupapps", openers()), std::nullopt);
  ASSERT_EQ(folders_.opened().size(), 1u);
  EXPECT_EQ(folders_.opened()[0], dir_.path() / "config" / "autostart");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() / "config" / "autostart"));
  folders_.fail_with("no file manager");
  EXPECT_EQ(open_system_link("ms-settings:startupapps", openers()), "打开系统链接失败（错误码：0）");
  EXPECT_EQ(open_system_link("ms-settings:appsfeatures", openers()), "打开系统链接失败（错误码：0）");
  EXPECT_EQ(open_system_link("ms-windows-store://pdp/?productid=1", openers()), "打开系统链接失败（错误码：0）");
  EXPECT_TRUE(launcher_.calls().empty());
}

TEST_F(LinkOpenerTest, ShellOpenTakesOnlyFileUrls) {
  EXPECT_EQ(file_url_from_path("/tmp/a b/ü-x#1"), "file:///tmp/a%20b/%C3%BC-x%231");
  launcher_.script("xdg-open", {Kind::kExited, 0});
  EXPECT_EQ(shell_open(file_url_from_path("/-rf"), launcher_), std::nullopt);
  EXPECT_EQ(launcher_.calls().back().arguments, std::vector<std::string>{"file:///-rf"});
  EXPECT_EQ(shell_open("/-rf", launcher_), "ShellExecuteW 失败（code=2）");
  launcher_.script("xdg-open", {Kind::kExited, 4});
  EXPECT_EQ(shell_open("file:///x", launcher_), "ShellExecuteW 失败（code=4）");
}

TEST(LinuxProcessLauncher, WaitsBoundedAndTellsExitFromHandOver) {
  LinuxProcessLauncher launcher;
  const auto exited = launcher.launch("sh", {"-c", "exit 3"}, std::chrono::milliseconds(1500));
  EXPECT_EQ(exited.kind, Kind::kExited);
  EXPECT_EQ(exited.code, 3);
  EXPECT_FALSE(exited.handed_over());
  const auto started = std::chrono::steady_clock::now();
  const auto running = launcher.launch("sleep", {"5"}, std::chrono::milliseconds(200));
  EXPECT_EQ(running.kind, Kind::kRunning);
  EXPECT_TRUE(running.handed_over());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  const auto missing = launcher.launch("pawvella-no-such-program", {}, std::chrono::milliseconds(200));
  EXPECT_EQ(missing.kind, Kind::kNotStarted);
  EXPECT_EQ(missing.code, ENOENT);
  // One argument stays one argument, whatever it holds.
  const auto literal = launcher.launch("sh", {"-c", "test \"$1\" = 'a b;$(x)'", "sh", "a b;$(x)"},
                                       std::chrono::milliseconds(1500));
  EXPECT_EQ(literal.code, 0);
}

}  // namespace
}  // namespace pawvella
